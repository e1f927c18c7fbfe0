#include "ulra/graph/graph_module.h"

#include <istream>
#include <ostream>
#include <utility>

#include "ulra/assert.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/xml_utils.h"

namespace ulra::graph {
namespace {

// True when every id of the parameter lies in the editor range.
bool in_editor_range(const auto_parameter& p) {
  const std::int64_t first = p.get_id();
  const std::int64_t last = first + p.get_id_count() - 1;
  return first >= 0 && last <= graph_module::max_parameter_id;
}

// Skips words up to and including `close`; false when the stream ended first.
bool skip_to(std::istream& is, const char* close) {
  std::string token;
  while (is >> token)
    if (token == close) return true;
  return false;
}

}  // namespace

graph_module::graph_module(std::int32_t id, std::string name) : id_(id), name_(std::move(name)) {}

graph_module::~graph_module() = default;

void graph_module::add_auto_parameter(std::unique_ptr<auto_parameter> auto_param) {
  if (!ULRA_ASSERT(auto_param != nullptr)) return;
  for (std::size_t i = 0; i < auto_parameters_.size(); ++i)
    if (!ULRA_ASSERT(auto_param->get_id() != auto_parameters_[i]->get_id())) break;
  auto_parameters_.push_back(std::move(auto_param));
}

auto_parameter* graph_module::get_auto_parameter(std::int32_t id) const {
  for (auto it = auto_parameters_.rbegin(); it != auto_parameters_.rend(); ++it) {
    const std::int64_t first = (*it)->get_id();
    if (id >= first && id < first + (*it)->get_id_count()) return it->get();
  }
  return nullptr;
}

auto_parameter_float* graph_module::get_auto_parameter_float(std::int32_t id) const {
  auto_parameter* p = get_auto_parameter(id);
  if (p == nullptr || p->type() != auto_parameter_float::get_type_name()) return nullptr;
  return static_cast<auto_parameter_float*>(p);
}

std::vector<parameter_slot> graph_module::build_parameter_slots(const auto_parameter& p) const {
  std::vector<parameter_slot> slots;
  if (!ULRA_ASSERT_MSG(in_editor_range(p), "parameter ids outside the editor range")) return slots;
  for (std::int32_t k = 0; k < p.get_id_count(); ++k) slots.push_back({slot_id_base + p.get_id() + k, p.name, false});
  return slots;
}

void graph_module::add_input_slots(std::vector<parameter_slot> slots) {
  input_slots_.insert(input_slots_.end(), std::make_move_iterator(slots.begin()),
                      std::make_move_iterator(slots.end()));
}

void graph_module::on_parameter_changed(std::int32_t) {}

std::ostream& graph_module::write_parameters(std::ostream& os) const {
  os << "<auto_parameters>\n";
  for (const auto& p : auto_parameters_) {
    os << "<parameter>\n<type>\n" << p->type() << "\n</type>\n<id>\n" << p->get_id() << "\n</id>\n";
    p->write_xml(os);
    os << "</parameter>\n";
  }
  return os << "</auto_parameters>\n";
}

void graph_module::read_parameters(std::istream& is) {
  const auto start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<auto_parameters>") {
    xml_utils::restore_position(is, start);
    return;
  }
  while (is >> token && token != "</auto_parameters>")
    if (token == "<parameter>") read_parameter_entry(is);
  ULRA_CHECK_CLOSE_TOKEN(token, "</auto_parameters>");
}

void graph_module::read_parameter_entry(std::istream& is) {
  // The entry's header: type and id, up to the parameter's own element.
  std::string type;
  std::int32_t id = -1;
  bool has_id = false;
  std::string token;
  for (;;) {
    const auto before = xml_utils::remember_position(is);
    if (!(is >> token)) return;
    if (token == "</parameter>") return;
    if (token == "<type>") {
      is >> type;
      is >> token;
      ULRA_CHECK_CLOSE_TOKEN(token, "</type>");
    } else if (token == "<id>") {
      has_id = static_cast<bool>(is >> id);
      if (!has_id) return;
      is >> token;
      ULRA_CHECK_CLOSE_TOKEN(token, "</id>");
    } else if (token.rfind("<auto_parameter", 0) == 0) {
      xml_utils::restore_position(is, before);
      break;
    }
  }

  auto_parameter* existing = nullptr;
  for (const auto& p : auto_parameters_)
    if (p->get_id() == id) existing = p.get();
  auto_parameter* target = nullptr;
  std::unique_ptr<auto_parameter> fresh;
  if (ULRA_ASSERT_MSG(has_id && id >= 0 && id <= max_parameter_id, "saved parameter id outside the editor range")) {
    if (existing != nullptr) {
      if (ULRA_ASSERT_MSG(existing->type() == type, "saved parameter type differs from the module's")) target = existing;
    } else {
      fresh = create_auto_parameter(type);
      if (ULRA_ASSERT_MSG(fresh != nullptr, "saved parameter type cannot be created")) target = fresh.get();
    }
  }

  if (target == nullptr) {
    skip_to(is, "</parameter>");
    return;
  }
  target->read_xml(is);
  if (existing != nullptr) {
    // The module's ids are fixed by the module; an element claiming another
    // id must not move the parameter.
    if (!ULRA_ASSERT_MSG(existing->id == id, "saved parameter element has another id")) existing->id = id;
  } else if (ULRA_ASSERT_MSG(fresh->get_id() == id && in_editor_range(*fresh),
                             "saved parameter element has another id")) {
    add_auto_parameter(std::move(fresh));
  }
  if (!(is >> token)) return;
  if (!ULRA_CHECK_CLOSE_TOKEN(token, "</parameter>")) skip_to(is, "</parameter>");
}

}  // namespace ulra::graph
