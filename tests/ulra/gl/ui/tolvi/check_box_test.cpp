#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/check_box.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {
namespace {

using check_box_test = tolvi_test;

mouse_event pointer(pointer_code code, ivec2 at, std::int32_t button = 0) {
  mouse_event e;
  e.pointer_state = static_cast<std::int32_t>(code);
  e.pointer_button = button;
  e.local_position = at;
  return e;
}

TEST_F(check_box_test, clicks_flip_the_state_and_report_it) {
  using enum pointer_code;
  struct row {
    const char* name;
    std::vector<mouse_event> steps;
    bool checked_after;
    std::size_t events;
  };
  const std::vector<row> rows = {
      {"click", {pointer(press, {3, 3}), pointer(release, {3, 3})}, true, 1},
      {"two clicks", {pointer(press, {3, 3}), pointer(release, {3, 3}), pointer(press, {3, 3}), pointer(release, {3, 3})},
       false, 2},
      {"dragged off and released", {pointer(press, {3, 3}), pointer(drag, {90, 3}), pointer(release, {90, 3})}, false,
       0},
      {"dragged back onto the edge", {pointer(press, {3, 3}), pointer(drag, {90, 3}), pointer(drag, {60, 16}),
                                      pointer(release, {60, 16})},
       true, 1},
      {"release alone", {pointer(release, {3, 3})}, false, 0},
      {"right button", {pointer(press, {3, 3}, 2), pointer(release, {3, 3}, 2)}, false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    root()->process_events();
    check_box box("Loop", 40, false);
    box.set_size(60, 16);
    for (mouse_event e : r.steps) box.on_mouse(e);
    EXPECT_EQ(box.is_checked(), r.checked_after);
    const std::vector<event>& q = root()->queued_events();
    ASSERT_EQ(q.size(), r.events);
    if (!q.empty()) {
      EXPECT_EQ(q.back().type, 40);
      EXPECT_EQ(q.back().id, 40);
      EXPECT_EQ(q.back().kind(), event_kind::value_changed);
      EXPECT_EQ(q.back().b_value, r.checked_after);
    }
  }
}

TEST_F(check_box_test, a_replayed_state_event_sets_the_state_without_an_event) {
  check_box box("Loop", 5, false);
  event e(40, 5, true);
  e.set_kind(event_kind::value_changed);
  box.apply_event(e);
  EXPECT_TRUE(box.is_checked());
  e.set_kind(event_kind::activated);
  e.b_value = false;
  box.apply_event(e);
  EXPECT_TRUE(box.is_checked());
  EXPECT_TRUE(root()->queued_events().empty());
}

TEST_F(check_box_test, auto_size_and_the_shown_text) {
  // The test font: 5 pixels a character.
  check_box box("", 1, false);
  box.set_size(50, 16);
  box.set_auto_size(true);
  EXPECT_EQ(box.get_width(), 16 + 4);
  box.set_label("Looped");
  EXPECT_EQ(box.get_width(), 30 + 16 + 4);
  box.set_max_size(40, 100);
  box.update_layout();
  EXPECT_EQ(box.get_width(), 40);

  box.set_max_size(1000, 100);
  box.set_size(16 + 8 + 30, 16);  // room for exactly the six characters
  EXPECT_EQ(box.get_displayed_label(), "Looped");
  box.set_size(16 + 8 + 25, 16);  // room for two characters and "..."
  EXPECT_EQ(box.get_displayed_label(), "Lo...");
  box.set_size(16 + 8 + 10, 16);  // narrower than "..."
  EXPECT_EQ(box.get_displayed_label(), "");
}

TEST_F(check_box_test, the_state_element_is_the_item_element) {
  check_box box("Loop", 8, true);
  std::ostringstream os;
  box.write_xml(os);
  EXPECT_EQ(os.str().rfind("<item>\n", 0), 0u);
  check_box back("", invalid_id, false);
  std::istringstream in(os.str());
  back.read_xml(in);
  EXPECT_EQ(back.get_label(), "Loop");
  EXPECT_EQ(back.get_id(), 8);
}

}  // namespace
}  // namespace ulra::tolvi::test
