#include "ulra/gl/ui/tolvi/label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scoped_setting.h"
#include "tolvi_fixture.h"
#include "ulra/clipboard.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {

namespace {

class label_test : public tolvi_test {
 protected:
  // The text events the root has queued, in order.
  std::vector<event> text_events() const {
    std::vector<event> out;
    for (const event& e : root()->queued_events())
      if (e.event_type == static_cast<std::int32_t>(event_kind::text_validated)) out.push_back(e);
    return out;
  }

  // Plays a script on an editing label: plain characters are typed (a key
  // press with no key of its own, then the character); "{Name}" is a key
  // with its modifiers, "{paste:text}" puts a text on the clipboard and
  // presses Ctrl+V.
  void play(label& l, const std::string& script) {
    for (std::size_t i = 0; i < script.size(); ++i) {
      if (script[i] != '{') {
        l.on_key(0, 1);
        l.on_char(static_cast<unsigned char>(script[i]));
        continue;
      }
      const std::size_t end = script.find('}', i);
      ASSERT_NE(end, std::string::npos);
      const std::string name = script.substr(i + 1, end - i - 1);
      i = end;
      if (name.starts_with("paste:")) {
        clipboard::instance()->set_content(clipboard_data::make_text(name.substr(6)));
        press(l, 'V', true, false);
        continue;
      }
      static const std::vector<std::pair<std::string, std::int32_t>> keys = {
          {"Enter", 13}, {"Esc", 27},  {"Bksp", 8},   {"Del", 46}, {"Tab", 9},  {"Space", 32},
          {"Home", 36},  {"End", 35},  {"Left", 37},  {"Up", 38},  {"Right", 39}, {"Down", 40},
          {"A", 'A'},    {"C", 'C'},   {"V", 'V'}};
      bool ctrl = false, shift = false;
      std::string key = name;
      if (key.starts_with("Ctrl")) ctrl = true, key = key.substr(4);
      if (key.starts_with("Shift")) shift = true, key = key.substr(5);
      bool found = false;
      for (const auto& [k, code] : keys)
        if (k == key) {
          press(l, code, ctrl, shift);
          found = true;
        }
      ASSERT_TRUE(found) << name;
    }
  }

  void press(label& l, std::int32_t key, bool ctrl, bool shift) {
    modifiers = {ctrl, false, shift};
    l.on_key(key, 1);
    l.on_key(key, 3);
    modifiers = {};
  }
};

struct typing_case {
  const char* name;
  text_mode mode;
  const char* before;  // the text when the edit starts
  const char* script;
  const char* after;   // the label's text when the script has run
};

// Characters, keys and the clipboard, each table row one edit from its start.
const typing_case typing_cases[] = {
    {"arithmetic", text_mode::expression, "0", "2*3+1{Enter}", "7.0000"},
    {"precedence", text_mode::expression, "0", "2+3*4^2{Enter}", "50.0000"},
    {"unary minus binds below power", text_mode::expression, "0", "-2^2{Enter}", "-4.0000"},
    {"brackets of three kinds", text_mode::expression, "0", "[1+2]*{paste:{3}}{Enter}", "9.0000"},
    {"modulo", text_mode::expression, "0", "7%3{Enter}", "1.0000"},
    {"single equals compares", text_mode::expression, "0", "2=2{Enter}", "1.0000"},
    {"comma is a decimal point", text_mode::expression, "0", "1,5*2{Enter}", "3.0000"},
    {"letters cannot be typed", text_mode::expression, "0", "2a+1{Enter}", "3.0000"},
    {"paste starting with a letter refused", text_mode::expression, "0", "{paste:sin(0)}{Enter}", "0.0000"},
    {"paste of an expression", text_mode::expression, "0", "{paste:(1+2)*2}{Enter}", "6.0000"},
    {"unparsable stays as typed", text_mode::expression, "0", "2*{Enter}", "2*"},
    {"division by zero keeps the value", text_mode::expression, "5", "1/0{Enter}", "5"},
    {"undefined keeps the value", text_mode::expression, "5", "{paste:(-1)^0.5}{Enter}", "5"},
    {"decimal typed character by character", text_mode::decimal, "", "-1.5", "-1.5"},
    {"decimal second separator refused", text_mode::decimal, "", "1.5.2", "1.52"},
    {"decimal comma becomes a period", text_mode::decimal, "", "1,5", "1.5"},
    {"decimal minus after the start refused", text_mode::decimal, "", "1-2", "12"},
    {"pair: second blank refused", text_mode::decimal_pair, "1.5 2", "{Tab} 7", "1.5 7"},
    {"pattern accepts a negative integer", text_mode::pattern, "", "-12", "-12"},
    {"pattern refuses a minus inside", text_mode::pattern, "", "1-2", "12"},
    {"pattern refuses letters", text_mode::pattern, "", "1x2", "12"},
    {"escape restores", text_mode::plain, "abc", "xyz{Esc}", "abc"},
    {"select all and delete", text_mode::plain, "abc", "{End}{CtrlA}{Del}", ""},
    {"copy and paste", text_mode::plain, "hello", "{CtrlC}{End}{CtrlV}", "hellohello"},
    {"backspace", text_mode::plain, "abc", "{End}{Bksp}", "ab"},
    {"ctrl backspace at the end", text_mode::plain, "C:\\data\\file", "{End}{CtrlBksp}", "C:\\data"},
    {"ctrl backspace keeps the text after the caret", text_mode::plain, "C:\\data\\file",
     "{Home}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{CtrlBksp}", "C:\\file"},
    {"ctrl word moves", text_mode::plain, "one two three", "{Home}{CtrlRight}{CtrlRight}{CtrlRight}X", "one twoX three"},
    {"left and right", text_mode::plain, "ac", "{Home}{Right}b", "abc"},
    {"delete", text_mode::plain, "abc", "{Home}{Del}", "bc"},
    {"line feeds become blanks in one line", text_mode::plain, "", "{paste:a\nb}", "a b"},
    {"ctrl enter inserts a line break", text_mode::multi_line, "ab", "{End}{CtrlEnter}c{Enter}", "ab\nc"},
    {"enter commits in multi-line", text_mode::multi_line, "ab", "{End}{Enter}x", "ab"},
    {"timecode fourth separator refused", text_mode::timecode, "", "1:2:3:4:5", "1:2:3:45"},
};

class label_typing : public label_test, public ::testing::WithParamInterface<typing_case> {};

}  // namespace

TEST_P(label_typing, gives_the_text) {
  const typing_case& c = GetParam();
  label l(c.before, 5);
  l.set_text_mode(c.mode);
  if (c.mode == text_mode::pattern) {
    ASSERT_TRUE(l.set_validation_pattern("\\x2D?\\d*"));
  }
  l.set_editable(true);
  l.set_editing(true);
  play(l, c.script);
  EXPECT_EQ(l.get_label(), c.after);
}

INSTANTIATE_TEST_SUITE_P(table, label_typing, ::testing::ValuesIn(typing_cases),
                         [](const ::testing::TestParamInfo<typing_case>& param) {
                           std::string n = param.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

struct timecode_case {
  std::int64_t rate;
  const char* before;
  const char* typed;
  const char* after;
};

TEST_F(label_test, timecodes_at_several_frame_rates) {
  const timecode_case cases[] = {
      {25000, "00:00:10:00", "+5:00", "00:00:15:00"},
      {25000, "00:00:10:00", "-2:00", "00:00:08:00"},
      {25000, "00:00:10:00", "1:02:03:04", "01:02:03:04"},
      {25000, "00:00:10:00", "1.2.3.4", "01:02:03:04"},
      {30000, "00:00:10:00", "+15", "00:00:10:15"},
      {24000, "00:00:10:00", "+30", "00:00:11:06"},
      {60000, "00:00:10:00", "+1:59", "00:00:11:59"},
      {29970, "garbage", "+1:00", "00:00:01:00"},
      {25000, "00:00:10:00", "1::", "00:01:00:00"},
  };
  for (const timecode_case& c : cases) {
    auto rate = ulra::test::scoped_swap(timing::set_default_frame_rate, c.rate);
    label l(c.before, 5);
    l.set_text_mode(text_mode::timecode);
    l.set_editable(true);
    l.set_editing(true);
    play(l, c.typed);
    play(l, "{Enter}");
    EXPECT_EQ(l.get_label(), c.after) << c.rate << " " << c.typed;
  }
}

TEST_F(label_test, committing_raises_one_text_event_with_the_text_before) {
  label l("abc", 8);
  l.set_editable(true);
  l.set_editing(true);
  play(l, "xy{Enter}");
  auto events = text_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, 21);
  EXPECT_EQ(events[0].id, 8);
  EXPECT_EQ(events[0].s_value, "xy");
  EXPECT_EQ(events[0].s_data, "abc");

  // Escape sends the restored text and an empty text before.
  l.set_editing(true);
  play(l, "zz{Esc}");
  events = text_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].s_value, "xy");
  EXPECT_EQ(events[1].s_data, "");
}

TEST_F(label_test, destroying_an_editing_label_commits_once) {
  {
    label l("abc", 8);
    l.set_editable(true);
    l.set_editing(true);
    play(l, "q");
  }
  const auto events = text_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].s_value, "q");
}

TEST_F(label_test, starting_an_edit_selects_and_swallows_the_opening_key) {
  label pair("1.5 2", 1);
  pair.set_text_mode(text_mode::decimal_pair);
  pair.set_editable(true);
  pair.set_editing(true);
  EXPECT_EQ(pair.get_selection_anchor(), 0);
  EXPECT_EQ(pair.get_caret(), 3);
  play(pair, "{Tab}");
  EXPECT_EQ(pair.get_selection_anchor(), 4);
  EXPECT_EQ(pair.get_caret(), 5);

  label l("abc", 2);
  l.set_editable(true);
  l.set_editing(true);
  EXPECT_FALSE(l.on_char('x'));  // no key yet: the key that opened the editor
  EXPECT_EQ(l.get_label(), "abc");
  EXPECT_TRUE(l.on_key('X', 1));   // a character key is used
  EXPECT_FALSE(l.on_key(112, 1));  // F1 is not
}

TEST_F(label_test, shift_end_moves_the_higher_end) {
  label l("abcdef", 1);
  l.set_editable(true);
  l.set_editing(true);
  l.set_selection(1, 3);
  play(l, "{ShiftEnd}");
  EXPECT_EQ(l.get_selection_anchor(), 1);
  EXPECT_EQ(l.get_caret(), 6);
  l.set_selection(3, 1);
  play(l, "{ShiftEnd}");
  EXPECT_EQ(l.get_selection_anchor(), 6);
  EXPECT_EQ(l.get_caret(), 1);
}

TEST_F(label_test, timecode_tab_walks_the_fields) {
  label l("01:02:03:04", 1);
  l.set_text_mode(text_mode::timecode);
  l.set_editable(true);
  l.set_editing(true);
  l.set_selection(0, 0);
  play(l, "{Tab}");
  EXPECT_EQ(l.get_selection_anchor(), 3);
  EXPECT_EQ(l.get_caret(), 5);
  play(l, "{ShiftTab}{ShiftTab}");
  EXPECT_EQ(l.get_selection_anchor(), 9);
  EXPECT_EQ(l.get_caret(), 11);
}

TEST_F(label_test, an_invalid_pattern_is_reported_and_refused) {
  ulra::test::report_capture reports;
  label l("12", 1);
  ASSERT_TRUE(l.set_validation_pattern("\\d*"));
  EXPECT_FALSE(l.set_validation_pattern("(["));
  EXPECT_EQ(reports.count("validation pattern \"([\" is refused"), 1);
  EXPECT_EQ(l.get_validation_pattern(), "\\d*");
  l.set_editable(true);
  l.set_editing(true);
  play(l, "{End}7x");
  EXPECT_EQ(l.get_label(), "127");
}

TEST_F(label_test, the_search_mode_reports_every_change) {
  label l("", 3);
  l.set_text_mode(text_mode::search, "Search item");
  l.set_editable(true);
  l.set_editing(true);
  play(l, "ab{Bksp}");
  const auto events = text_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].s_value, "a");
  EXPECT_EQ(events[1].s_value, "ab");
  EXPECT_EQ(events[2].s_value, "a");
  EXPECT_EQ(l.get_placeholder(), "Search item");
}

TEST_F(label_test, set_label_is_ignored_while_editing_and_applied_by_event) {
  label l("abc", 4);
  l.set_editable(true);
  l.set_editing(true);
  l.set_label("refresh");
  EXPECT_EQ(l.get_label(), "abc");
  l.set_editing(false);
  event other(21, 99);
  other.set_kind(event_kind::text_validated);
  other.s_value = "nope";
  l.apply_event(other);
  EXPECT_EQ(l.get_label(), "abc");
  event mine(21, 4);
  mine.set_kind(event_kind::text_validated);
  mine.s_value = "yes";
  l.apply_event(mine);
  EXPECT_EQ(l.get_label(), "yes");
}

TEST_F(label_test, pointer_starts_the_edit_places_the_caret_and_selects_words) {
  label l("one two", 4);
  l.set_label_alignment(1, 0);
  l.set_editable(true);
  mouse_event e;
  e.pointer_state = static_cast<std::int32_t>(pointer_code::press);
  e.local_position = {20, 5};
  ASSERT_TRUE(l.on_mouse(e));
  ASSERT_TRUE(l.is_editing());
  ASSERT_TRUE(l.on_mouse(e));  // x 20 - start 4 = 16: after three 5-pixel characters
  EXPECT_EQ(l.get_caret(), 3);
  e.pointer_state = static_cast<std::int32_t>(pointer_code::drag);
  e.local_position = {40, 5};
  ASSERT_TRUE(l.on_mouse(e));
  e.pointer_state = static_cast<std::int32_t>(pointer_code::release);
  ASSERT_TRUE(l.on_mouse(e));
  EXPECT_EQ(l.get_selection_anchor(), 3);
  EXPECT_EQ(l.get_caret(), 7);
  e.pointer_state = static_cast<std::int32_t>(pointer_code::double_click);
  e.local_position = {27, 5};
  ASSERT_TRUE(l.on_mouse(e));
  EXPECT_EQ(l.get_selection_anchor(), 4);
  EXPECT_EQ(l.get_caret(), 7);
}

// --- layout ----------------------------------------------------------------------

TEST_F(label_test, lines_per_mode) {
  label empty("", 1);
  ASSERT_EQ(empty.get_lines().size(), 1u);
  EXPECT_EQ(empty.get_label_size(), (ivec2{0, 12 + 4}));

  label multi("a\nb\n", 1);
  multi.set_text_mode(text_mode::multi_line);
  ASSERT_EQ(multi.get_lines().size(), 3u);
  EXPECT_EQ(multi.get_lines()[2].label_string_, "");

  label inner("a\n\n\nb", 1);
  inner.set_text_mode(text_mode::multi_line);
  ASSERT_EQ(inner.get_lines().size(), 4u);
  EXPECT_EQ(inner.get_lines()[1].label_string_, "");
  EXPECT_EQ(inner.get_label_size(), (ivec2{5, 4 * 12 + 4}));

  label one("a\nb\n", 1);
  ASSERT_EQ(one.get_lines().size(), 1u);
  EXPECT_EQ(one.get_lines()[0].label_string_, "a b ");
  EXPECT_EQ(one.get_size(), (ivec2{20 + 8, 16}));
}

TEST_F(label_test, word_wrap) {
  // Width 100, margin 4: L = 96, o = 5, lines narrower than 86 stay whole;
  // words are cut by characters at 76.
  label l("", 1);
  l.set_auto_size(false);
  l.set_size(100, 40);
  l.set_text_mode(text_mode::wrapped);
  l.set_label("aaaa bbbb cccc dddd eeee");  // 24 characters, 120 pixels
  ASSERT_EQ(l.get_lines().size(), 2u);
  EXPECT_EQ(l.get_lines()[0].label_string_, "aaaa bbbb cccc ");
  EXPECT_EQ(l.get_lines()[1].label_string_, "dddd eeee");

  l.set_label(std::string(40, 'x'));  // one long word: cut at 16 characters (80 >= 76)
  ASSERT_EQ(l.get_lines().size(), 3u);
  EXPECT_EQ(l.get_lines()[0].label_string_.size(), 16u);
  EXPECT_EQ(l.get_lines()[2].label_string_.size(), 8u);

  // Two words, the second the last: cut between characters, not at the blank.
  l.set_label("aaaaaaaaaa bbbbbbbbbbbb");
  ASSERT_EQ(l.get_lines().size(), 2u);
  EXPECT_EQ(l.get_lines()[0].label_string_, "aaaaaaaaaa bbbbb");

  // Position mapping follows the wrapped lines.
  l.set_label("aaaa bbbb cccc dddd eeee\nz");
  EXPECT_EQ(l.marker_to_line_position(16), (std::pair<std::int32_t, std::int32_t>{1, 1}));
  EXPECT_EQ(l.marker_to_line_position(25), (std::pair<std::int32_t, std::int32_t>{2, 0}));
  EXPECT_EQ(l.line_position_to_marker(2, 1), 26);
}

TEST_F(label_test, text_placement) {
  label l("abc", 1);  // 15 pixels wide text
  l.set_auto_size(false);
  l.set_size(100, 30);
  l.set_label_alignment(2, 2);
  EXPECT_EQ(l.line_left(15), 85);  // touches the right edge
  EXPECT_EQ(l.line_left(200), 4);
  EXPECT_EQ(l.text_top() + 12, 30 - 1);  // bottom: the baseline one pixel up
  l.set_label_alignment(0, 0);
  EXPECT_EQ(l.line_left(15), 43);
  EXPECT_EQ(l.text_top(), 9);
  EXPECT_EQ(l.column_at(0, 0), 0);
  EXPECT_EQ(l.column_at(5, 50), 0);
}

// --- persistence -----------------------------------------------------------------

TEST_F(label_test, state_round_trips_with_its_lines) {
  label l("first\n\nthird", 6);
  l.set_text_mode(text_mode::multi_line);
  l.set_editable(true);
  std::ostringstream os;
  l.write_xml(os);

  label back("", 6);
  std::istringstream is(os.str() + "<after>");
  back.read_xml(is);
  EXPECT_EQ(back.get_label(), "first\n\nthird");
  EXPECT_TRUE(back.is_editable());
  EXPECT_EQ(back.get_text_mode(), text_mode::multi_line);
  ASSERT_EQ(back.get_lines().size(), 3u);
  EXPECT_EQ(back.get_lines()[0].label_string_, "first");
  EXPECT_EQ(back.get_lines()[1].label_string_, "");
  EXPECT_EQ(back.get_lines()[2].label_string_, "third");
  EXPECT_EQ(back.get_lines()[2].label_width_, 25);
  std::string next;
  is >> next;
  EXPECT_EQ(next, "<after>");

  std::ostringstream again;
  back.write_xml(again);
  EXPECT_EQ(again.str(), os.str());
}

TEST_F(label_test, a_panel_saves_and_loads_its_labels) {
  test_container panel("panel", 40);
  auto* l = new label("one\ntwo", 41);
  l->set_text_mode(text_mode::multi_line);
  panel.add_item(l);
  std::ostringstream os;
  panel.write_xml(os);

  test_container back("panel", 40);
  std::istringstream is(os.str());
  back.read_xml(is);
  ASSERT_EQ(back.get_items().size(), 1u);
  auto* loaded = dynamic_cast<label*>(back.get_items()[0]);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->get_id(), 41);
  EXPECT_EQ(loaded->get_label(), "one\ntwo");
  EXPECT_EQ(loaded->get_lines().size(), 2u);
}

TEST_F(label_test, reading_probes_and_puts_back) {
  label l("keep", 6);
  std::istringstream is("<slider> 1 </slider>");
  l.read_xml(is);
  EXPECT_EQ(l.get_label(), "keep");
  std::string token;
  is >> token;
  EXPECT_EQ(token, "<slider>");
}

TEST_F(label_test, hostile_state_is_reported_and_read_on) {
  struct hostile {
    const char* name;
    std::string text;
    int min_reports;
  };
  const hostile cases[] = {
      {"unknown tags skipped", "<label> <odd> 3 </odd> <text_mode> 2 </text_mode> </label>", 0},
      {"mode out of range", "<label> <text_mode> 99 </text_mode> </label>", 1},
      {"width not a number", "<label> <label_info_item>\n<label_name>\nx\n</label_name>\n<label_width>\nNaN </label_width> </label_info_item> </label>", 1},
      {"huge width", "<label> <label_info_item>\n<label_width>\n99999999999 </label_width> </label_info_item> </label>", 1},
      {"truncated", "<label> <label_info_item>\n<label_name>\nabc", 1},
      {"wrong closing tag", "<label> <editable> 1 </text_mode> </label>", 1},
      {"another widget's element inside", "<label> <label_item> <slider> 1 </slider> </label_item> </label>", 1},
  };
  for (const hostile& h : cases) {
    ulra::test::report_capture reports;
    label l("before", 6);
    std::istringstream is(h.text);
    l.read_xml(is);
    EXPECT_GE(static_cast<int>(reports.asserts().size()), h.min_reports) << h.name;
    EXPECT_FALSE(l.get_lines().empty()) << h.name;
    EXPECT_GE(static_cast<int>(l.get_text_mode()), 0) << h.name;
    EXPECT_LE(static_cast<int>(l.get_text_mode()), 8) << h.name;
  }

  // A name longer than any label is refused while it is read.
  {
    ulra::test::report_capture reports;
    label l("before", 6);
    std::istringstream is("<label> <label_info_item>\n<label_name>\n" + std::string(label::max_text_bytes + 10, 'n') +
                          "\n</label_name>\n</label_info_item> </label>");
    l.read_xml(is);
    EXPECT_EQ(reports.asserts().size(), 1u);
    ASSERT_EQ(l.get_lines().size(), 1u);
    EXPECT_EQ(l.get_lines()[0].label_string_, "before");
  }

  // Many lines: bounded by the limit, never an unbounded allocation.
  std::string many = "<label> ";
  for (int i = 0; i < 2000; ++i) many += "<label_info_item>\n<label_name>\nx\n</label_name>\n</label_info_item>\n";
  many += "</label>";
  label l("", 1);
  std::istringstream is(many);
  l.read_xml(is);
  EXPECT_EQ(l.get_lines().size(), 2000u);
}

TEST_F(label_test, damaged_elements_never_break_the_reader) {
  label source("alpha beta\n\ngamma", 9);
  source.set_text_mode(text_mode::wrapped);
  source.set_editable(true);
  std::ostringstream os;
  source.write_xml(os);
  const std::string good = os.str();
  static const char* const pieces[] = {"<label>", "</label>", "<label_info_item>", "</label_name>", "<text_mode>",
                                       "99999999999", "-1", "nan", "\n", " ", "<item>", "</label_item>"};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  ulra::test::report_capture reports;  // the damage is reported; nothing else is checked of it
  for (int round = 0; round < 400; ++round) {
    std::string text = good;
    for (int edits = 1 + static_cast<int>(next() % 4); edits > 0; --edits) {
      const std::size_t at = next() % (text.size() + 1);
      switch (next() % 4) {
        case 0: text.erase(at, next() % 16); break;
        case 1: text.insert(at, pieces[next() % std::size(pieces)]); break;
        case 2: if (at < text.size()) text[at] = static_cast<char>(next() & 0xff); break;
        default: text.resize(at); break;
      }
    }
    label l("x", 1);
    std::istringstream is(text);
    l.read_xml(is);
    ASSERT_FALSE(l.get_lines().empty()) << text;
    ASSERT_GE(static_cast<int>(l.get_text_mode()), 0);
    ASSERT_LE(static_cast<int>(l.get_text_mode()), 8);
    l.set_editable(true);
    l.set_editing(true);  // positions and layout over whatever was read
    l.on_key(35, 1);
    l.set_editing(false);
  }
}

TEST_F(label_test, a_copy_has_its_own_lines_and_state) {
  label l("a\nb", 3);
  l.set_text_mode(text_mode::multi_line);
  l.set_editable(true);
  const label copy(l);
  EXPECT_EQ(copy.get_label(), "a\nb");
  EXPECT_EQ(copy.get_text_mode(), text_mode::multi_line);
  EXPECT_TRUE(copy.is_editable());
  ASSERT_EQ(copy.get_lines().size(), 2u);
  EXPECT_EQ(copy.get_lines()[1].label_string_, "b");
  EXPECT_EQ(copy.get_type(), 21);
}

TEST_F(label_test, expression_evaluator) {
  double v = -1;
  EXPECT_TRUE(evaluate_expression("1+2*3", v));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(evaluate_expression("2^3^2", v));
  EXPECT_EQ(v, 512);
  EXPECT_TRUE(evaluate_expression("(1<2) & (3>2)", v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(evaluate_expression("1<>2", v));
  EXPECT_EQ(v, 1);
  // exprtk's forms that muParser spells otherwise or lacks.
  const std::pair<const char*, double> bridged[] = {
      {"2(3)", 6},          {"(1+1)(2)", 4},      {"log2(8)", 3},       {"1;2", 2},
      {"floor(2.5)", 2},    {"ceil(2.1)", 3},     {"round(2.5)", 3},    {"pow(2,3)", 8},
      {"1 and 0", 0},       {"1 or 0", 1},        {"1 xor 1", 0},       {"not(0)", 1},
      {"true", 1},          {"clamp(0,5,3)", 3},  {"roundn(1.2345,2)", 1.23},
      {"mod(7,3)", 1},      {"sgn(-3)", -1},      {"log(1)", 0},
  };
  for (const auto& [text, expected] : bridged) {
    EXPECT_TRUE(evaluate_expression(text, v)) << text;
    EXPECT_DOUBLE_EQ(v, expected) << text;
  }
  v = 42;
  EXPECT_FALSE(evaluate_expression("1/0", v));
  EXPECT_FALSE(evaluate_expression("_pi", v));
  EXPECT_FALSE(evaluate_expression("x+1", v));
  EXPECT_FALSE(evaluate_expression("", v));
  EXPECT_EQ(v, 42);
}

}  // namespace ulra::tolvi::test

namespace ulra::tolvi::test {

namespace {

class title_edit_test : public label_test {
 protected:
  void SetUp() override {
    label_test::SetUp();
    panel_ = new test_container("Panel", 30);
    panel_->set_title_editable(true);
    root()->push_container(panel_);
    root()->set_event_callback([this](const event& e) { events_.push_back(e); });
  }
  label* editor_label() const {
    container* editor = panel_->get_title_editor();
    if (!editor || editor->get_items().empty()) return nullptr;
    return dynamic_cast<label*>(editor->get_items().front());
  }
  test_container* panel_ = nullptr;
  std::vector<event> events_;
};

}  // namespace

TEST_F(title_edit_test, a_committed_title_renames_the_container_and_raises_kind_7) {
  panel_->edit_title();
  label* title = editor_label();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(root()->get_pop_up(), panel_->get_title_editor());
  EXPECT_EQ(root()->get_focus(), title);
  EXPECT_TRUE(title->is_editing());
  EXPECT_EQ(title->get_label(), "Panel");
  panel_->edit_title();  // already open: nothing
  play(*title, "Lights{Enter}");
  root()->process_events();
  EXPECT_EQ(panel_->get_label(), "Lights");
  EXPECT_FALSE(panel_->is_title_editing());
  EXPECT_EQ(panel_->get_title_editor(), nullptr);
  EXPECT_EQ(root()->get_pop_up(), nullptr);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, 30);
  EXPECT_EQ(events_[0].event_type, 7);
  EXPECT_EQ(events_[0].s_value, "Lights");
}

TEST_F(title_edit_test, another_pop_up_closes_the_title_editor) {
  panel_->edit_title();
  ASSERT_NE(editor_label(), nullptr);
  play(*editor_label(), "x");
  // Another pop-up takes over: the editor is dismissed (kind 23) and its
  // label loses the focus.
  test_container other("other", 31);
  root()->set_pop_up(&other);
  root()->process_events();
  EXPECT_FALSE(panel_->is_title_editing());
  EXPECT_EQ(panel_->get_title_editor(), nullptr);
  root()->set_pop_up(nullptr);
  root()->process_events();
}

TEST_F(title_edit_test, closing_the_container_during_an_edit_is_safe) {
  panel_->edit_title();
  ASSERT_NE(editor_label(), nullptr);
  root()->remove_container(panel_, true);
  root()->process_events();
  EXPECT_EQ(root()->get_pop_up(), nullptr);
}

}  // namespace ulra::tolvi::test
