#include "ulra/auto_parameter/choice.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "saved_text.h"
#include "support/report_capture.h"
#include "ulra/timing/clock.h"

namespace {

using namespace ulra;
using test::element_text;
using test::load;
using test::saved;

TEST(choice_parameter_test, constructors_ids_and_value_texts) {
  auto_parameter_bool b("Loop", 3, true);
  EXPECT_EQ(b.get_value_text(), "True");
  EXPECT_EQ(auto_parameter_bool().get_value_text(), "False");
  EXPECT_FALSE(b.is_expandable);
  auto_parameter_button button("Add Condition", 1);
  EXPECT_EQ(button.get_value_text(), "Add Condition");
  auto_parameter_text text("Title", 4, "two\nlines");
  EXPECT_TRUE(text.is_expandable);
  EXPECT_EQ(text.get_value_text(), "two\nlines");
  auto_parameter_time time("Time", 5);
  EXPECT_TRUE(time.is_expandable);
  EXPECT_EQ(time.get_id_count(), 3);
  auto_parameter_media_selection_popup media("Media", 8, "3 17");
  EXPECT_EQ(media.get_id_count(), 4);
  EXPECT_EQ(media.get_value_text(), "Media");
  EXPECT_EQ(media.selected_media, "--Select Media--");
  EXPECT_EQ(media.selected_playlist, "--Select Playlist--");
  EXPECT_EQ(media.playlist_value, -1);
}

// Each kind's own data comes back from its saved element, in a parameter
// that held other values before.
TEST(choice_parameter_test, every_kind_round_trips) {
  test::report_capture capture;

  auto_parameter_bool b("Loop", 3, true);
  auto_parameter_bool b2;
  load(b2, saved(b));
  EXPECT_TRUE(b2.value);
  EXPECT_EQ(element_text(saved(b), "value"), "1");

  auto_parameter_text t("Notes", 4, "first line\n  indented <b>\n\nlast </text> not alone");
  auto_parameter_text t2;
  load(t2, saved(t));
  EXPECT_EQ(t2.text, t.text);
  EXPECT_TRUE(t2.is_expandable);

  auto_parameter_media_selection_popup m("Media", 8, "3 17");
  m.choose_playlist(2, "Act 1");
  m.choose_media(5, "intro.mov");
  m.playlist_items = {{2, "Act 1"}};
  m.apply_pending = true;
  auto_parameter_media_selection_popup m2;
  load(m2, saved(m));
  EXPECT_EQ(m2.string_id, "3 17");
  EXPECT_EQ(m2.playlist_value, 2);
  EXPECT_EQ(m2.selected_playlist, "Act 1");
  EXPECT_EQ(m2.media_value, 5);
  EXPECT_EQ(m2.selected_media, "intro.mov");  // shown before the owner refills its lists
  EXPECT_TRUE(m2.playlist_items.empty());
  EXPECT_FALSE(m2.apply_pending);
  EXPECT_EQ(saved(m2), saved(m));

  // The clock's state is not saved: only the base comes back.
  auto_parameter_time tm("Time", 5);
  auto_parameter_time tm2;
  load(tm2, saved(tm));
  EXPECT_EQ(tm2.id, 5);
  EXPECT_EQ(saved(tm), saved(tm2));
  EXPECT_EQ(saved(tm).find("</base>\n</auto_parameter_time>\n"), saved(tm).size() - 31);

  auto_parameter_button button("Go", 9);
  EXPECT_EQ(saved(button).rfind("<auto_parameter>\n<id>\n9\n</id>\n<type>\nauto_parameter_button\n", 0), 0u);
  auto_parameter_button button2;
  load(button2, saved(button));
  EXPECT_EQ(button2.name, "Go");
  EXPECT_TRUE(capture.asserts().empty());
}

// The reader drops the carriage return that ends a line of a file saved with
// "\r\n" line ends; texts that really end a line with one keep it.
TEST(choice_parameter_test, carriage_returns_in_texts_survive_saving) {
  auto_parameter_text t("Notes", 4, "pasted\r\nlines\r\r\n\r");
  auto_parameter_text back;
  load(back, saved(t));
  EXPECT_EQ(back.text, t.text);
  auto_parameter_selection s("Mode", 2, {{0, "A\r"}}, 0);
  auto_parameter_selection s2;
  load(s2, saved(s));
  EXPECT_EQ(s2.items.at(0).name, "A\r");
  EXPECT_EQ(s2.selected_name, "A\r");
  auto_parameter_text crlf;
  load(crlf, "<auto_parameter_text>\r\n<text>\r\none\r\ntwo\r\n</text>\r\n</auto_parameter_text>\r\n");
  EXPECT_EQ(crlf.text, "one\ntwo");
}

TEST(choice_parameter_test, a_text_line_equal_to_the_closing_tag_ends_the_text) {
  auto_parameter_text t("Notes", 4, "one\n</text>\ntwo");
  auto_parameter_text back;
  test::report_capture capture;
  load(back, saved(t));
  EXPECT_EQ(back.text, "one");
  EXPECT_EQ(back.id, 4);  // the rest of the element is still read
  EXPECT_TRUE(capture.asserts().empty());
}

TEST(choice_parameter_test, a_selection_without_items_and_one_kept_as_saved) {
  auto_parameter_selection empty("Mode", 2, {}, -1);
  EXPECT_NE(saved(empty).find("<items>\n\n</items>\n"), std::string::npos);
  auto_parameter_selection back("Mode", 2, {{0, "x"}}, 0);
  load(back, saved(empty));
  EXPECT_TRUE(back.items.empty());
  EXPECT_EQ(back.value, -1);

  // A selected name that differs from its item's name is kept as saved.
  auto_parameter_selection odd("Mode", 2, {{0, "A"}, {1, "B"}}, 1);
  odd.selected_name = "Renamed";
  auto_parameter_selection odd2;
  load(odd2, saved(odd));
  EXPECT_EQ(odd2.value, 1);
  EXPECT_EQ(odd2.selected_name, "Renamed");
  EXPECT_EQ(odd2.get_value_text(), "Renamed");
}

TEST(choice_parameter_test, a_saved_choice_list_is_bounded) {
  std::string text = "<auto_parameter_selection>\n<items>\n";
  for (int i = 0; i < 70000; ++i) text += "<item> </item>\n";
  text += "</items>\n</auto_parameter_selection>\n";
  auto_parameter_selection s;
  test::report_capture capture;
  load(s, text);
  EXPECT_EQ(s.items.size(), 65536u);
  EXPECT_EQ(capture.asserts().size(), 1u);
}

TEST(choice_parameter_test, time_refreshes_while_its_clock_plays) {
  timing::manual_clock clock(1'000'000'000LL, 1'752'148'800LL * 1'000'000'000LL);
  timing::scoped_clock_source source(clock);
  auto_parameter_time t("Time", 5);
  EXPECT_TRUE(t.needs_refresh());  // a new clock runs
  t.clock.set_speed(0.0);
  EXPECT_FALSE(t.needs_refresh());
  t.ui_state = auto_parameter::ui_state_refresh;
  EXPECT_TRUE(t.needs_refresh());
  t.ui_state = auto_parameter::ui_state_none;
  t.clock.seek(timing::time((3600.0 * 13 + 5 * 60 + 9) * 1e6));
  const std::string text = t.get_value_text();
  EXPECT_EQ(text.substr(text.size() - 9), " 13:05:09");
  EXPECT_EQ(text.substr(0, text.size() - 9), timing::date_time::now().format_date());
  t.clock.set_speed(-1.0);
  EXPECT_TRUE(t.needs_refresh());
}

TEST(choice_parameter_test, choosing_a_playlist_resets_the_media) {
  auto_parameter_media_selection_popup m("Media", 8, "1 2");
  m.choose_media(4, "clip");
  m.choose_playlist(7, "Encore");
  EXPECT_EQ(m.media_value, -1);
  EXPECT_EQ(m.selected_media, "--Select Media--");
  EXPECT_EQ(m.playlist_value, 7);
}

// Damaged elements load as far as they are readable, report what was wrong,
// and never crash.
TEST(choice_parameter_test, hostile_elements) {
  struct row {
    const char* text;
    bool value;
    std::int32_t media_value;
    int reports;
  };
  const row rows[] = {
      {"<auto_parameter_bool> <value> 2 </value> </auto_parameter_bool>", false, -1, 1},
      {"<auto_parameter_bool> <value> true </value> </auto_parameter_bool>", false, -1, 1},
      {"<auto_parameter_bool> <value> 1 </auto_parameter_bool>", true, -1, 1},
      {"<auto_parameter_bool> <value> 1 </value>", true, -1, 1},
      {"<auto_parameter_media_selection_popup> <media_value> 4 </media_value> </auto_parameter_media_selection_popup>",
       false, 4, 0},
      {"<auto_parameter_media_selection_popup> <media_value> x4 </media_value> "
       "</auto_parameter_media_selection_popup>",
       false, -1, 1},
      {"<auto_parameter_media_selection_popup> <media_value> 99999999999 </media_value> "
       "</auto_parameter_media_selection_popup>",
       false, std::numeric_limits<std::int32_t>::max(), 1},
      {"<auto_parameter_media_selection_popup> <selected_media>\nhalf", false, -1, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    auto_parameter_bool b;
    auto_parameter_media_selection_popup m;
    test::report_capture capture;
    load(b, r.text);
    load(m, r.text);
    EXPECT_EQ(b.value, r.value);
    EXPECT_EQ(m.media_value, r.media_value);
    EXPECT_EQ(static_cast<int>(capture.asserts().size()), r.reports);
  }
}

TEST(choice_parameter_test, truncated_elements_never_crash) {
  auto_parameter_media_selection_popup m("Media", 8, "3 17");
  m.choose_media(5, "intro.mov");
  const std::unique_ptr<auto_parameter> kinds[] = {
      std::make_unique<auto_parameter_bool>("b", 1, true),
      std::make_unique<auto_parameter_text>("t", 2, "a\nb"),
      std::make_unique<auto_parameter_time>("tm", 3),
      std::make_unique<auto_parameter_media_selection_popup>(m),
  };
  test::report_capture capture;
  for (const auto& p : kinds) {
    const std::string whole = saved(*p);
    for (std::size_t cut = 0; cut < whole.size(); cut += 5) {
      auto_parameter_bool b;
      auto_parameter_text t;
      auto_parameter_time tm;
      auto_parameter_media_selection_popup mp;
      for (auto_parameter* target : {static_cast<auto_parameter*>(&b), static_cast<auto_parameter*>(&t),
                                     static_cast<auto_parameter*>(&tm), static_cast<auto_parameter*>(&mp)})
        load(*target, whole.substr(0, cut));
    }
  }
}

}  // namespace
