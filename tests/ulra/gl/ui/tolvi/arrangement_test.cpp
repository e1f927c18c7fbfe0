// The root's arrangement of its top-level containers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvi_fixture.h"

namespace ulra::tolvi::test {
namespace {

class arrangement_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_window_size(800, 600);
    root()->set_event_callback([this](const event& e) { events.push_back(e); });
  }

  test_container* add(const std::string& name, std::int32_t id, ivec2 at, ivec2 size) {
    auto* c = new test_container(name, id);
    c->set_auto_size(false);
    c->set_size(size);
    root()->push_container(c);
    c->set_position(at);
    return c;
  }

  void add_bars(std::int32_t menu_height, std::int32_t status_height) {
    auto* menu = new test_container("menu", 900, 24);
    menu->set_auto_size(false);
    menu->set_size(800, menu_height);
    root()->set_menu(menu);
    auto* status = new test_container("status", 901, 31);
    status->set_auto_size(false);
    status->set_size(800, status_height);
    root()->set_status_bar(status);
  }

  static mouse_event drag(ivec2 from, ivec2 to) {
    mouse_event e;
    e.pointer_state = 3;
    e.press_position = from;
    e.mouse_position = to;
    return e;
  }

  std::vector<event> events;
};

TEST_F(arrangement_test, clamping_keeps_containers_inside_the_window_and_below_the_menu_bar) {
  add_bars(20, 16);
  struct place {
    ivec2 at;
    ivec2 clamped;
  };
  const place cases[] = {{{-10, 5}, {0, 20}}, {{700, 550}, {600, 500}}, {{100, 100}, {100, 100}}};
  std::vector<test_container*> made;
  for (const place& p : cases) made.push_back(add("c", 1, p.at, {200, 100}));
  made[2]->set_placement(1);
  // F3 is the built-in key for it.
  EXPECT_TRUE(root()->on_key(114, 1));
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i]->get_position(), cases[i].clamped) << i;
    EXPECT_EQ(made[i]->get_placement(), 0) << i;
  }
}

TEST_F(arrangement_test, a_container_fits_a_display_area_and_is_restored_with_a_resize_event_each_time) {
  root()->set_window_size(1600, 600);
  add_bars(20, 16);
  root()->add_display_area({0, 0, 800, 600});
  root()->add_display_area({800, 0, 800, 600});
  test_container* c = add("panel", 5, {100, 150}, {300, 200});
  c->set_str_id("panel-s", false, true);
  c->set_maximize_button(true);

  root()->fit_container_to_display(c, 0);  // equal areas: the first
  EXPECT_EQ(c->get_position(), (ivec2{0, 20}));
  EXPECT_EQ(c->get_size(), (ivec2{800, 564}));
  EXPECT_TRUE(c->is_maximized());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind(), event_kind::resized);
  EXPECT_EQ(events[0].string_id, "panel-s");
  EXPECT_EQ(events[0].a_data, 800);
  EXPECT_EQ(events[0].b_data, 564);

  root()->restore_container(c, 0);
  EXPECT_EQ(c->get_position(), (ivec2{100, 150}));
  EXPECT_EQ(c->get_size(), (ivec2{300, 200}));
  EXPECT_FALSE(c->is_maximized());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].a_data, 300);

  // Ctrl+Alt+Shift+Right: the area after the nearest one; Left from the
  // first area leaves the list and changes nothing.
  modifiers = {true, true, true};
  EXPECT_TRUE(root()->on_key(39, 1));
  EXPECT_EQ(c->get_position(), (ivec2{800, 20}));
  root()->restore_container(c, 0);
  EXPECT_TRUE(root()->on_key(37, 1));
  EXPECT_EQ(c->get_position(), (ivec2{100, 150}));
  EXPECT_FALSE(c->is_maximized());
}

TEST_F(arrangement_test, only_containers_with_the_maximise_button_and_a_display_area_are_fitted) {
  test_container* c = add("panel", 5, {100, 150}, {300, 200});
  root()->add_display_area({0, 0, 800, 600});
  root()->fit_container_to_display(c, 0);
  EXPECT_EQ(c->get_size(), (ivec2{300, 200}));
  c->set_maximize_button(true);
  root()->clear_display_areas();
  root()->fit_container_to_display(c, 0);
  root()->restore_container(c, 0);
  EXPECT_EQ(c->get_size(), (ivec2{300, 200}));
  EXPECT_TRUE(events.empty());
}

TEST_F(arrangement_test, a_dragged_container_snaps_to_the_nearest_edge_within_the_snap_distance) {
  test_container* other = add("other", 2, {400, 100}, {200, 200});
  test_container* c = add("moved", 1, {100, 150}, {100, 100});
  struct move {
    const char* name;
    std::int32_t snap;
    ivec2 to;        // where the pointer movement alone would put it
    ivec2 expected;
  };
  const move cases[] = {
      {"right edges align", 10, {495, 160}, {500, 160}},
      {"no snapping at distance 0", 0, {495, 160}, {495, 160}},
      {"container edge nearer than the window edge", 10, {603, 160}, {600, 160}},
      {"window's left edge", 10, {4, 400}, {0, 400}},
      {"too far to snap", 10, {250, 400}, {250, 400}},
      {"top to the other's bottom", 10, {560, 306}, {560, 300}},
  };
  for (const move& m : cases) {
    SCOPED_TRACE(m.name);
    root()->set_snap_distance(m.snap);
    c->set_position(100, 150);
    root()->snap_container(c, drag({0, 0}, {m.to.x - 100, m.to.y - 150}));
    EXPECT_EQ(c->get_position(), m.expected);
  }
  // Left edge 4 from the window's edge and 3 from the other's right edge:
  // the other container wins.
  other->set_position(-93, 300);
  other->set_size(100, 100);
  root()->set_snap_distance(10);
  c->set_position(100, 150);
  root()->snap_container(c, drag({0, 0}, {4 - 100, 320 - 150}));
  EXPECT_EQ(c->get_position(), (ivec2{7, 320}));
  // A release is no drag.
  c->set_position(100, 150);
  mouse_event released = drag({0, 0}, {50, 50});
  released.pointer_state = 1;
  root()->snap_container(c, released);
  EXPECT_EQ(c->get_position(), (ivec2{100, 150}));
}

TEST_F(arrangement_test, centring_uses_the_left_display_of_a_window_spanning_two) {
  struct window {
    ivec2 size;
    ivec2 expected;
  };
  for (const window& w : {window{{800, 600}, {300, 250}}, window{{3200, 900}, {700, 400}},
                          window{{2560, 800}, {540, 350}}, window{{1920, 1080}, {860, 490}}}) {
    SCOPED_TRACE(w.size.x);
    root()->set_window_size(w.size.x, w.size.y);
    test_container* c = add("c", 1, {0, 0}, {200, 100});
    c->set_placement(1);
    root()->centre_container(c);
    EXPECT_EQ(c->get_position(), w.expected);
    EXPECT_EQ(c->get_placement(), 0);
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
