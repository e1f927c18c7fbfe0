#include "ulra/physics/particle/particle_conditions_module.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/auto_parameter/element_io.h"
#include "ulra/xml_utils.h"

namespace ulra::physics::particles {
namespace {

using namespace auto_parameter_io;

constexpr const char* what = "particle_conditions_module";

void write_tag(std::ostream& os, const char* tag, std::int32_t n) {
  os << '<' << tag << ">\n" << n << "\n</" << tag << ">\n";
}

void write_tag(std::ostream& os, const char* tag, float f) {
  os << '<' << tag << ">\n";
  write_float(os, f);
  os << "\n</" << tag << ">\n";
}

// A property or comparison number; one outside 0..3 keeps the held test.
template <class Enum>
void read_choice(std::istream& is, std::string& token, Enum& target, const char* close) {
  std::int32_t n = 0;
  if (!read_int(is, token, n, what)) return;
  if (ULRA_ASSERT_MSG(n >= 0 && n <= 3, "particle_conditions_module: an unknown condition test number is ignored"))
    target = static_cast<Enum>(n);
  read_close(is, token, close, __LINE__);
}

void read_number(std::istream& is, std::string& token, float& target, const char* close) {
  if (read_floats(is, token, std::span<float>(&target, 1), what)) read_close(is, token, close, __LINE__);
}

// One "<condition>" after its opening word.
void read_condition(std::istream& is, std::string& token, auto_parameter_condition& c) {
  while (!is.fail() && token != "</condition>") {
    const auto before = xml_utils::remember_position(is);
    if (!(is >> token)) break;
    if (token == "<auto_parameter>") {
      // The base reader probes for its own opening word.
      xml_utils::restore_position(is, before);
      c.auto_parameter::read_xml(is);
      token = "</auto_parameter>";
    } else if (token == "<property>") {
      read_choice(is, token, c.property, "</property>");
    } else if (token == "<comparison>") {
      read_choice(is, token, c.comparison, "</comparison>");
    } else if (token == "<input_value>") {
      read_number(is, token, c.input_value, "</input_value>");
    } else if (token == "<value>") {
      read_number(is, token, c.value, "</value>");
    } else if (token == "<high_value>") {
      read_number(is, token, c.high_value, "</high_value>");
    }
  }
  ULRA_CHECK_CLOSE_TOKEN(token, "</condition>");
}

}  // namespace

particle_conditions_module::particle_conditions_module() : add_button_("Add Condition", add_condition_id) {}

std::vector<auto_parameter*> particle_conditions_module::parameters() {
  std::vector<auto_parameter*> out;
  out.reserve(conditions_.size() + 1);
  out.push_back(&add_button_);
  for (auto& c : conditions_) out.push_back(c.get());
  return out;
}

bool particle_conditions_module::on_parameter_changed(std::int32_t event_id) {
  bool changed = false;
  if (event_id == add_condition_id) changed = add_condition();
  return remove_requested_conditions() || changed;
}

bool particle_conditions_module::add_condition() {
  if (!ULRA_ASSERT_MSG(conditions_.size() < max_conditions,
                       "particle_conditions_module: the condition list is full; no condition is added"))
    return false;
  auto c = std::make_unique<auto_parameter_condition>(std::string(), 0);
  c->removable = true;
  c->ui_state = auto_parameter::ui_state_rebuild;
  conditions_.push_back(std::move(c));
  renumber();
  return true;
}

bool particle_conditions_module::remove_requested_conditions() {
  const auto before = conditions_.size();
  std::erase_if(conditions_, [](const auto& c) { return c->remove_requested; });
  if (conditions_.size() == before) return false;
  renumber();
  // The rows of the removed conditions disappear even when no id moved.
  add_button_.ui_state = auto_parameter::ui_state_rebuild;
  return true;
}

void particle_conditions_module::renumber() {
  for (std::size_t k = 0; k < conditions_.size(); ++k) {
    auto& c = *conditions_[k];
    const auto id = first_condition_id + condition_id_step * static_cast<std::int32_t>(k);
    if (c.id != id) c.ui_state = auto_parameter::ui_state_rebuild;
    c.id = id;
    c.name = "Condition " + std::to_string(k);
    c.removable = true;
  }
}

std::ostream& particle_conditions_module::write_xml(std::ostream& os) const {
  os << "<particle_conditions_module>\n<conditions>\n";
  for (const auto& c : conditions_) {
    os << "<condition>\n";
    c->write_xml(os);
    write_tag(os, "property", static_cast<std::int32_t>(c->property));
    write_tag(os, "comparison", static_cast<std::int32_t>(c->comparison));
    write_tag(os, "input_value", c->input_value);
    write_tag(os, "value", c->value);
    write_tag(os, "high_value", c->high_value);
    os << "</condition>\n";
  }
  os << "</conditions>\n</particle_conditions_module>\n";
  return os;
}

void particle_conditions_module::read_xml(std::istream& is) {
  const auto start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<particle_conditions_module>") {
    xml_utils::restore_position(is, start);
    return;
  }
  while (!is.fail() && token != "</particle_conditions_module>") {
    if (!(is >> token)) break;
    if (token != "<conditions>") continue;
    conditions_.clear();
    bool dropped = false;
    while (!is.fail() && token != "</conditions>") {
      if (!(is >> token)) break;
      if (token != "<condition>") continue;
      auto c = std::make_unique<auto_parameter_condition>();
      read_condition(is, token, *c);
      if (conditions_.size() < max_conditions)
        conditions_.push_back(std::move(c));
      else
        dropped = true;
    }
    ULRA_CHECK_CLOSE_TOKEN(token, "</conditions>");
    if (dropped)
      ULRA_ASSERT_MSG(!dropped, "particle_conditions_module: saved conditions beyond 256 are dropped");
    renumber();
  }
  ULRA_CHECK_CLOSE_TOKEN(token, "</particle_conditions_module>");
}

}  // namespace ulra::physics::particles
