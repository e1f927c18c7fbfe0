#include "ulra/auto_parameter/choice.h"

#include <istream>
#include <ostream>
#include <utility>

#include "ulra/auto_parameter/element_io.h"
#include "ulra/xml_utils.h"

namespace ulra {

using namespace auto_parameter_io;

auto_parameter_bool::auto_parameter_bool(std::string name_value, std::int32_t id_value, bool v)
    : auto_parameter(std::move(name_value), id_value, false), value(v) {}

const std::string& auto_parameter_bool::get_type_name() {
  static const std::string name = "auto_parameter_bool";
  return name;
}

std::string auto_parameter_bool::get_value_text() const { return value ? "True" : "False"; }
void auto_parameter_bool::read_xml(std::istream& is) {
  read_element(is, *this, [&](std::string& token) {
    if (token == "<value>" && read_bool(is, token, value, "auto_parameter_bool"))
      read_close(is, token, "</value>", __LINE__);
  });
}

std::ostream& auto_parameter_bool::write_xml(std::ostream& os) const {
  write_head(os, *this);
  os << "<value>\n" << (value ? 1 : 0) << "\n</value>\n";
  write_tail(os, *this);
  return os;
}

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

void auto_parameter_text::read_xml(std::istream& is) {
  read_element(is, *this, [&](std::string& token) {
    if (token != "<text>") return;
    text = xml_utils::read_until_close_tag(is, "</text>");
    token = "</text>";
  });
}

std::ostream& auto_parameter_text::write_xml(std::ostream& os) const {
  write_head(os, *this);
  os << "<text>\n";
  xml_utils::write_text_block(os, text);
  os << "\n</text>\n";
  write_tail(os, *this);
  return os;
}

auto_parameter_time::auto_parameter_time() : clock(timing::default_frame_rate()) {}

auto_parameter_time::auto_parameter_time(std::string name_value, std::int32_t id_value)
    : auto_parameter(std::move(name_value), id_value, true), clock(timing::default_frame_rate()) {}

const std::string& auto_parameter_time::get_type_name() {
  static const std::string name = "auto_parameter_time";
  return name;
}

bool auto_parameter_time::needs_refresh() const { return ui_state == ui_state_refresh || clock.is_running(); }

std::string auto_parameter_time::get_value_text() const {
  const timing::date_time shown = clock.date_time();
  return shown.format_date() + " " + shown.format_time();
}

void auto_parameter_time::read_xml(std::istream& is) {
  read_element(is, *this, [](std::string&) {});
}

std::ostream& auto_parameter_time::write_xml(std::ostream& os) const {
  write_head(os, *this);
  write_tail(os, *this);
  return os;
}

auto_parameter_media_selection_popup::auto_parameter_media_selection_popup(std::string name_value,
                                                                           std::int32_t id_value, std::string routing)
    : auto_parameter(std::move(name_value), id_value, false), string_id(std::move(routing)) {}

const std::string& auto_parameter_media_selection_popup::get_type_name() {
  static const std::string name = "auto_parameter_media_selection_popup";
  return name;
}

void auto_parameter_media_selection_popup::read_xml(std::istream& is) {
  read_element(is, *this, [&](std::string& token) {
    const auto read_text = [&](std::string& target, const char* close) {
      target = xml_utils::read_until_close_tag(is, close);
      token = close;
    };
    if (token == "<string_id>") {
      read_text(string_id, "</string_id>");
    } else if (token == "<selected_playlist>") {
      read_text(selected_playlist, "</selected_playlist>");
    } else if (token == "<selected_media>") {
      read_text(selected_media, "</selected_media>");
    } else if (token == "<playlist_value>") {
      if (read_int(is, token, playlist_value, "auto_parameter_media_selection_popup"))
        read_close(is, token, "</playlist_value>", __LINE__);
    } else if (token == "<media_value>") {
      if (read_int(is, token, media_value, "auto_parameter_media_selection_popup"))
        read_close(is, token, "</media_value>", __LINE__);
    }
  });
}

std::ostream& auto_parameter_media_selection_popup::write_xml(std::ostream& os) const {
  write_head(os, *this);
  const auto text_element = [&os](const char* tag, const std::string& value) {
    os << '<' << tag << ">\n";
    xml_utils::write_text_block(os, value);
    os << "\n</" << tag << ">\n";
  };
  text_element("string_id", string_id);
  os << "<playlist_value>\n" << playlist_value << "\n</playlist_value>\n";
  text_element("selected_playlist", selected_playlist);
  os << "<media_value>\n" << media_value << "\n</media_value>\n";
  text_element("selected_media", selected_media);
  write_tail(os, *this);
  return os;
}

void auto_parameter_media_selection_popup::choose_playlist(std::int32_t v, std::string text) {
  playlist_value = v;
  selected_playlist = std::move(text);
  media_value = -1;
  selected_media = no_media_text;
}

void auto_parameter_media_selection_popup::choose_media(std::int32_t v, std::string text) {
  media_value = v;
  selected_media = std::move(text);
}

}  // namespace ulra
