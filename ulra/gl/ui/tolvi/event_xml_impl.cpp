#include <cctype>
#include <charconv>
#include <istream>
#include <ostream>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/string_utils.h"
#include "ulra/xml_reader.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

// Keeps the caller's stream settings whatever the writer does.
class stream_settings_guard {
 public:
  explicit stream_settings_guard(std::ostream& os) : os_(os), precision_(os.precision()), flags_(os.flags()) {}
  ~stream_settings_guard() {
    os_.precision(precision_);
    os_.flags(flags_);
  }
  stream_settings_guard(const stream_settings_guard&) = delete;
  stream_settings_guard& operator=(const stream_settings_guard&) = delete;

 private:
  std::ostream& os_;
  std::streamsize precision_;
  std::ios_base::fmtflags flags_;
};

void write_v2(std::ostream& os, const event& e) {
  xml_utils::xml_writer w(os);
  os << "<tolvi_event_v2>\n";
  w.write("type", e.type)
      .write("id", e.id)
      .write("s_id", e.string_id)
      .write("c_id", e.caller_id)
      .write("cs_id", e.caller_string_id)
      .write("v_type", e.value_type)
      .write("d", e.d_value)
      .write("i", e.i_value)
      .write("b", e.b_value)
      .write("s", e.s_value)
      .write("lv", e.l_value)
      .write("lvid", e.l_value_ids)
      .write("eet", e.external_trigger)
      .write("ct", e.cue_trigger)
      .write("re", e.remote_event)
      .write("nru", e.need_remote_update)
      .write("ad", e.a_data)
      .write("bd", e.b_data)
      .write("cd", e.c_data)
      .write("dd", e.d_data)
      .write("sd", e.s_data)
      .write("et", e.event_type)
      .write("en", e.event_name)
      .write("ms", e.mouse_state);
  os << "<kms>\n";
  write_kms(os, e.key_modifiers_state);
  os << "\n</kms>\n";
  w.write("ne", e.network_event);
  if (e.is_undoable()) {
    os << "<ue>\n";
    write_v2(os, *e.undo_event);
    os << "\n</ue>\n<re>\n";
    write_v2(os, *e.redo_event);
    os << "\n</re>\n";
  }
  os << "</tolvi_event_v2>\n";
}

// True when the next non-blank character opens a tag (an element follows).
bool element_follows(std::istream& is) {
  while (is.good() && std::isspace(is.peek())) is.get();
  return is.good() && is.peek() == '<';
}

bool read_event(std::istream& is, event& e, int depth);

// A sub-event nested in a child element, depth-checked.
std::unique_ptr<event> read_sub_event(std::istream& is, int depth) {
  if (!ULRA_ASSERT_MSG(depth < event::max_event_depth, "tolvi event : sub-events nested too deeply")) {
    is.setstate(std::ios::failbit);
    return nullptr;
  }
  auto sub = std::make_unique<event>();
  if (!read_event(is, *sub, depth + 1)) return nullptr;
  return sub;
}

void read_v2(std::istream& is, event& e, int depth) {
  xml_utils::xml_reader reader(is);
  reader.read_element("tolvi_event_v2", [&] {
    // An integer that cannot be read leaves these two as they were.
    auto keep_on_failure = [&reader, &is](std::int32_t& target) {
      return [&reader, &is, &target] {
        std::int32_t v = 0;
        reader.read(v);
        if (!is.fail()) target = v;
      };
    };
    auto integer = [&reader](std::int32_t& target) { return [&reader, &target] { reader.read(target); }; };
    auto real = [&reader](double& target) { return [&reader, &target] { reader.read(target); }; };
    auto flag = [&reader](bool& target) {
      return [&reader, &target] {
        std::int32_t v = 0;
        reader.read(v);
        target = v > 0;
      };
    };
    auto text = [&reader](std::string& target) { return [&reader, &target] { reader.read_text(target); }; };
    auto append = [&reader](std::vector<std::int32_t>& target) {
      return [&reader, &target] {
        std::int32_t v = 0;
        reader.read(v);
        if (!reader.stream().fail()) target.push_back(v);
      };
    };
    reader.add_handler("type", keep_on_failure(e.type));
    reader.add_handler("id", integer(e.id));
    reader.add_handler("s_id", text(e.string_id));
    reader.add_handler("c_id", integer(e.caller_id));
    reader.add_handler("cs_id", text(e.caller_string_id));
    reader.add_handler("v_type", integer(e.value_type));
    reader.add_handler("d", real(e.d_value));
    reader.add_handler("i", integer(e.i_value));
    reader.add_handler("b", flag(e.b_value));
    reader.add_handler("s", text(e.s_value));
    reader.add_handler("lv", append(e.l_value));
    reader.add_handler("lvid", append(e.l_value_ids));
    reader.add_handler("eet", flag(e.external_trigger));
    reader.add_handler("ct", flag(e.cue_trigger));
    reader.add_handler("nru", flag(e.need_remote_update));
    reader.add_handler("ad", real(e.a_data));
    reader.add_handler("bd", real(e.b_data));
    reader.add_handler("cd", real(e.c_data));
    reader.add_handler("dd", real(e.d_data));
    reader.add_handler("sd", text(e.s_data));
    reader.add_handler("et", integer(e.event_type));
    reader.add_handler("en", text(e.event_name));
    reader.add_handler("ms", keep_on_failure(e.mouse_state));
    reader.add_handler("kms", [&] { read_kms(is, e.key_modifiers_state); });
    reader.add_handler("ne", flag(e.network_event));
    reader.add_handler("ue", [&] {
      if (element_follows(is)) e.undo_event = read_sub_event(is, depth);
    });
    // One tag, two members: a nested event element is the redo event, a
    // bare flag is `remote_event`. Neither is lost, and a flag never leaves
    // a redo event behind.
    reader.add_handler("re", [&] {
      if (element_follows(is)) {
        e.redo_event = read_sub_event(is, depth);
      } else {
        std::int32_t v = 0;
        reader.read(v);
        e.remote_event = v > 0;
      }
    });
  });
}

// The older layout's "text by lines" value.
std::string read_lines(std::istream& is, const std::string& close_tag) {
  return xml_utils::read_until_close_tag(is, close_tag);
}

std::int32_t to_int(const std::string& token) {
  std::int32_t v = 0;
  std::from_chars(token.data(), token.data() + token.size(), v);
  return v;
}

void read_v1(std::istream& is, event& e, int depth) {
  auto expect_close = [&is](const char* close) {
    std::string token;
    is >> token;
    xml_utils::check_close_token(token, close, ULRA_DETAIL_STRINGIZE(__FILE__), __LINE__);
  };
  auto integer = [&](std::int32_t& target, const char* close) {
    is >> target;
    if (is) expect_close(close);
  };
  auto real = [&](double& target, const char* close) {
    xml_utils::extract_real(is, target);
    if (is) expect_close(close);
  };
  auto flag = [&](bool& target, const char* close) {
    std::int32_t v = 0;
    is >> v;
    if (!is) return;
    target = v != 0;
    expect_close(close);
  };
  auto list = [&](std::vector<std::int32_t>& target, const char* close) {
    target.clear();
    std::string token;
    while (is >> token && token != close) target.push_back(to_int(token));
  };
  auto sub = [&](std::unique_ptr<event>& target, const char* close) {
    target = read_sub_event(is, depth);
    if (target && is) expect_close(close);
  };

  std::string token;
  while (is >> token && token != "</tolvi_event>") {
    if (token == "<tolvi_type>") integer(e.type, "</tolvi_type>");
    else if (token == "<tolvi_id>") integer(e.id, "</tolvi_id>");
    else if (token == "<tolvi_string_id>") e.string_id = read_lines(is, "</tolvi_string_id>");
    else if (token == "<caller_id>") integer(e.caller_id, "</caller_id>");
    else if (token == "<caller_string_id>") e.caller_string_id = read_lines(is, "</caller_string_id>");
    else if (token == "<tolvi_value_type>") integer(e.value_type, "</tolvi_value_type>");
    else if (token == "<tolvi_d_value>") real(e.d_value, "</tolvi_d_value>");
    else if (token == "<tolvi_i_value>") integer(e.i_value, "</tolvi_i_value>");
    else if (token == "<tolvi_b_value>") flag(e.b_value, "</tolvi_b_value>");
    else if (token == "<tolvi_s_value>") e.s_value = read_lines(is, "</tolvi_s_value>");
    else if (token == "<tolvi_l_value>") list(e.l_value, "</tolvi_l_value>");
    else if (token == "<tolvi_l_value_ids>") list(e.l_value_ids, "</tolvi_l_value_ids>");
    else if (token == "<tolvi_external_trigger>") flag(e.external_trigger, "</tolvi_external_trigger>");
    else if (token == "<tolvi_cue_trigger>") flag(e.cue_trigger, "</tolvi_cue_trigger>");
    else if (token == "<tolvi_remote_event>") flag(e.remote_event, "</tolvi_remote_event>");
    else if (token == "<tolvi_need_remote_update>") flag(e.need_remote_update, "</tolvi_need_remote_update>");
    else if (token == "<tolvi_a_data>") real(e.a_data, "</tolvi_a_data>");
    else if (token == "<tolvi_b_data>") real(e.b_data, "</tolvi_b_data>");
    else if (token == "<tolvi_c_data>") real(e.c_data, "</tolvi_c_data>");
    else if (token == "<tolvi_d_data>") real(e.d_data, "</tolvi_d_data>");
    else if (token == "<tolvi_s_data>") e.s_data = read_lines(is, "</tolvi_s_data>");
    else if (token == "<tolvi_event_type>") integer(e.event_type, "</tolvi_event_type>");
    else if (token == "<tolvi_event_name>") e.event_name = read_lines(is, "</tolvi_event_name>");
    else if (token == "<tolvi_mouse_state>") integer(e.mouse_state, "</tolvi_mouse_state>");
    else if (token == "<key_modifiers_state>") {
      read_kms(is, e.key_modifiers_state);
      if (is) expect_close("</key_modifiers_state>");
    } else if (token == "<tolvi_network_event>") flag(e.network_event, "</tolvi_network_event>");
    else if (token == "<tolvi_undo_event>") sub(e.undo_event, "</tolvi_undo_event>");
    else if (token == "<tolvi_redo_event>") sub(e.redo_event, "</tolvi_redo_event>");
  }
  if (!is) ULRA_ASSERT(token == "</tolvi_event>");
}

// Reads either layout at the stream's position; false (nothing changed,
// position kept) when neither comes next.
bool read_event(std::istream& is, event& e, int depth) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<tolvi_event>" && token != "<tolvi_event_v2>") {
    // At the end of the stream the failed state stays, so a caller's loop
    // over records ends.
    if (!is.fail()) xml_utils::restore_position(is, start);
    return false;
  }
  e = event();
  if (token == "<tolvi_event_v2>") {
    xml_utils::restore_position(is, start);
    read_v2(is, e, depth);
  } else {
    read_v1(is, e, depth);
  }
  return true;
}

}  // namespace

void write_kms(std::ostream& os, const key_modifiers_state& state) {
  os << "<kms>\n</cd> " << (state.ctrl ? 1 : 0) << "</ad> " << (state.alt ? 1 : 0) << "</sd> "
     << (state.shift ? 1 : 0) << "\n</kms>\n";
}

void read_kms(std::istream& is, key_modifiers_state& state) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<kms>") {
    xml_utils::restore_position(is, start);
    return;
  }
  auto read_flag = [&is](bool& target) {
    std::int32_t v = 0;
    is >> v;
    if (is) target = v != 0;
  };
  while (is >> token && token != "</kms>") {
    if (token == "</cd>") read_flag(state.ctrl);
    else if (token == "</ad>") read_flag(state.alt);
    else if (token == "</sd>") read_flag(state.shift);
  }
  if (token != "</kms>") ULRA_ASSERT(token == "</kms>");
}

void event::write_xml(std::ostream& os) const {
  stream_settings_guard keep(os);
  write_v2(os, *this);
}

void event::read_xml(std::istream& is) { read_event(is, *this, 0); }

}  // namespace ulra::tolvi
