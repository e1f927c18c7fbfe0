#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr const char* source_file = "ulra/gl/ui/tolvi/mouse_data_impl";

// One line without its line feed (nor a carriage return before it), at most
// `max_text_bytes` long; false when the stream ends first or the line is
// longer (the stream is then failed).
bool read_line(std::istream& is, std::string& line) {
  line.clear();
  char c = 0;
  bool any = false;
  while (is.get(c)) {
    any = true;
    if (c == '\n') break;
    if (line.size() >= state_format::max_text_bytes) {
      is.setstate(std::ios::failbit);
      return false;
    }
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::ostream& write_xml(std::ostream& os, const mouse_data& record) {
  state_format::stream_guard guard(os);
  auto number = [&](const char* name, std::int32_t value) {
    os << '<' << name << ">\n" << value << " </" << name << ">\n";
  };
  os << "<mouse_data>\n";
  number("mouse_x", record.mouse_x);
  number("mouse_y", record.mouse_y);
  number("mouse_width", record.mouse_width);
  number("mouse_height", record.mouse_height);
  number("mouse_button", record.mouse_button);
  number("mouse_state", record.mouse_state);
  number("mouse_item_id", record.mouse_item_id);
  // A line break inside the id would end it early and leave the rest as
  // stray words: written as blanks instead, after a report.
  std::string id = record.mouse_string_id;
  if (!ULRA_ASSERT(id.find_first_of("\r\n") == std::string::npos)) std::replace_if(
      id.begin(), id.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  os << "<mouse_string_id>\n" << id << "\n</mouse_string_id>\n";
  number("mouse_ctrl_down", record.mouse_ctrl_down ? 1 : 0);
  number("mouse_alt_down", record.mouse_alt_down ? 1 : 0);
  number("mouse_shift_down", record.mouse_shift_down ? 1 : 0);
  os << "<mouse_viewport>\n";
  for (const std::int32_t v : record.mouse_viewport) os << v << ' ';
  os << "\n</mouse_viewport>\n</mouse_data>\n";
  return os;
}

void read_xml(std::istream& is, mouse_data& record) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  xml_utils::read_token(is, token);
  if (token != "<mouse_data>") {
    xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, source_file);
  // A missing closing tag is reported; a token that is the element's own end
  // then ends the loop.
  auto close = [&](std::string_view tag) {
    if (!r.next(token)) token.clear();
    return r.check(token == tag, ("token == \"" + std::string(tag) + "\"").c_str(), __LINE__);
  };
  struct number_field {
    const char* open;
    const char* close;
    std::int32_t mouse_data::*member;
  };
  static const number_field numbers[] = {
      {"<mouse_x>", "</mouse_x>", &mouse_data::mouse_x},
      {"<mouse_y>", "</mouse_y>", &mouse_data::mouse_y},
      {"<mouse_width>", "</mouse_width>", &mouse_data::mouse_width},
      {"<mouse_height>", "</mouse_height>", &mouse_data::mouse_height},
      {"<mouse_button>", "</mouse_button>", &mouse_data::mouse_button},
      {"<mouse_state>", "</mouse_state>", &mouse_data::mouse_state},
      {"<mouse_item_id>", "</mouse_item_id>", &mouse_data::mouse_item_id},
  };
  struct flag_field {
    const char* open;
    const char* close;
    bool mouse_data::*member;
  };
  static const flag_field flags[] = {
      {"<mouse_ctrl_down>", "</mouse_ctrl_down>", &mouse_data::mouse_ctrl_down},
      {"<mouse_alt_down>", "</mouse_alt_down>", &mouse_data::mouse_alt_down},
      {"<mouse_shift_down>", "</mouse_shift_down>", &mouse_data::mouse_shift_down},
  };

  while (r.next(token) && token != "</mouse_data>") {
    bool known = false;
    bool ok = true;
    for (const number_field& f : numbers) {
      if (token != f.open) continue;
      known = true;
      ok = r.read(record.*f.member, f.open, __LINE__) && close(f.close);
    }
    for (const flag_field& f : flags) {
      if (token != f.open) continue;
      known = true;
      ok = r.read_flag(record.*f.member, f.open, __LINE__) && close(f.close);
    }
    if (token == "<mouse_viewport>") {
      known = true;
      std::int32_t viewport[4] = {0, 0, 0, 0};
      for (std::int32_t& v : viewport)
        if (!r.read(v, "<mouse_viewport>", __LINE__)) return;
      std::copy(std::begin(viewport), std::end(viewport), std::begin(record.mouse_viewport));
      ok = close("</mouse_viewport>");
    } else if (token == "<mouse_string_id>") {
      known = true;
      // The rest of the tag's line is empty as written; the first line that
      // is not is the string id, or the closing tag for an empty one.
      std::string line;
      bool read = false;
      while ((read = read_line(is, line)) && line.empty()) {
      }
      if (!read) {
        r.check(false, "token == \"</mouse_string_id>\"", __LINE__);
        if (!is.fail()) is.setstate(std::ios::failbit);
        return;
      }
      if (trimmed(line) == "</mouse_string_id>") {
        record.mouse_string_id.clear();
      } else {
        record.mouse_string_id = line;
        ok = close("</mouse_string_id>");
      }
    }
    if (is.fail()) return;  // a value that could not be read, already reported
    if (known && !ok && token == "</mouse_data>") break;
  }
  r.finish(token, "</mouse_data>", __LINE__);
}

}  // namespace ulra::tolvi
