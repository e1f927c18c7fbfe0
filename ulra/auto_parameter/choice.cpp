#include "ulra/auto_parameter/choice.h"

#include <istream>
#include <ostream>
#include <utility>

namespace ulra {

auto_parameter_bool::auto_parameter_bool(std::string name_value, std::int32_t id_value, bool v)
    : auto_parameter(std::move(name_value), id_value, false), value(v) {}

const std::string& auto_parameter_bool::get_type_name() {
  static const std::string name = "auto_parameter_bool";
  return name;
}

std::string auto_parameter_bool::get_value_text() const { return value ? "True" : "False"; }
void auto_parameter_bool::read_xml(std::istream&) {}
std::ostream& auto_parameter_bool::write_xml(std::ostream& os) const { return os; }

auto_parameter_button::auto_parameter_button(std::string name_value, std::int32_t id_value)
    : auto_parameter(std::move(name_value), id_value, false) {}

const std::string& auto_parameter_button::get_type_name() {
  static const std::string name = "auto_parameter_button";
  return name;
}

auto_parameter_text::auto_parameter_text(std::string name_value, std::int32_t id_value, std::string t)
    : auto_parameter(std::move(name_value), id_value, true), text(std::move(t)) {}

const std::string& auto_parameter_text::get_type_name() {
  static const std::string name = "auto_parameter_text";
  return name;
}

void auto_parameter_text::read_xml(std::istream&) {}
std::ostream& auto_parameter_text::write_xml(std::ostream& os) const { return os; }

auto_parameter_time::auto_parameter_time() = default;
auto_parameter_time::auto_parameter_time(std::string name_value, std::int32_t id_value)
    : auto_parameter(std::move(name_value), id_value, true) {}

const std::string& auto_parameter_time::get_type_name() {
  static const std::string name = "auto_parameter_time";
  return name;
}

bool auto_parameter_time::needs_refresh() const { return ui_state == ui_state_refresh; }
std::string auto_parameter_time::get_value_text() const { return {}; }
void auto_parameter_time::read_xml(std::istream&) {}
std::ostream& auto_parameter_time::write_xml(std::ostream& os) const { return os; }

auto_parameter_media_selection_popup::auto_parameter_media_selection_popup(std::string name_value,
                                                                           std::int32_t id_value, std::string routing)
    : auto_parameter(std::move(name_value), id_value, false), string_id(std::move(routing)) {}

const std::string& auto_parameter_media_selection_popup::get_type_name() {
  static const std::string name = "auto_parameter_media_selection_popup";
  return name;
}

void auto_parameter_media_selection_popup::read_xml(std::istream&) {}
std::ostream& auto_parameter_media_selection_popup::write_xml(std::ostream& os) const { return os; }
void auto_parameter_media_selection_popup::choose_playlist(std::int32_t, std::string) {}
void auto_parameter_media_selection_popup::choose_media(std::int32_t, std::string) {}

}  // namespace ulra
