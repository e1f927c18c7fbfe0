// The root's pointer and keyboard input, driven by synthesised window
// messages without a display of its own.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/system/system_tools.h"

namespace ulra::tolvi::test {
namespace {

// An item that records what the input gives it.
class probe_item : public item {
 public:
  probe_item(const std::string& label, std::int32_t id, std::vector<std::string>& log)
      : item(label, id), log_(log) {}
  std::int32_t get_type() const override { return 2; }
  bool on_mouse(mouse_event& e) override {
    log_.push_back(get_label() + " mouse " + std::to_string(e.pointer_state) + " at " +
                   std::to_string(e.local_position.x) + "," + std::to_string(e.local_position.y));
    last = e;
    const bool used = uses_mouse;
    if (on_mouse_hook) on_mouse_hook(e);  // may delete this item
    return used;
  }
  bool on_key(std::int32_t key, std::int32_t state) override {
    log_.push_back(get_label() + " key " + std::to_string(key) + " " + std::to_string(state));
    return uses_keys || item::on_key(key, state);
  }
  bool on_char(std::int32_t c) override {
    log_.push_back(get_label() + " char " + std::to_string(c));
    return uses_chars;
  }
  void on_mouse_enter() override {
    log_.push_back(get_label() + " enter");
    item::on_mouse_enter();
  }
  void on_mouse_leave() override {
    log_.push_back(get_label() + " leave");
    item::on_mouse_leave();
  }
  bool accepts_drag(const drag_record&) const override { return accepts_drags; }
  void on_drag_over(const drag_record&, ivec2 p) override {
    log_.push_back(get_label() + " drag over " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void on_drag_leave() override { log_.push_back(get_label() + " drag leave"); }
  void on_drop(const drag_record& d, ivec2) override { log_.push_back(get_label() + " drop " + d.text); }
  void forward(bool flag) { forward_mouse_to_parent_ = flag; }

  bool uses_mouse = true;
  bool uses_keys = false;
  bool uses_chars = false;
  bool accepts_drags = false;
  mouse_event last;
  std::function<void(mouse_event&)> on_mouse_hook;

 private:
  std::vector<std::string>& log_;
};

// A panel at (100, 100), 200 x 100, holding two probes side by side at
// (10, 10) and (110, 10), 50 x 20 each.
class input_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_window_size(800, 600);
    root()->set_event_callback([this](const event& e) { events.push_back(e); });
    root()->set_mouse_callback([this](const mouse_data& d) { records.push_back(d); });
    panel = new test_container("panel", 10);
    panel->set_auto_size(false);
    panel->set_size(200, 100);
    left = add_probe("left", 11, {10, 10});
    right = add_probe("right", 12, {110, 10});
    root()->push_container(panel);
    panel->set_position(100, 100);
  }

  probe_item* add_probe(const std::string& name, std::int32_t id, ivec2 at) {
    auto* p = new probe_item(name, id, log);
    p->set_auto_size(false);
    p->set_placement(0);
    panel->add_item(p);
    p->set_position(at);
    p->set_size(50, 20);
    return p;
  }

  // A press and release of a button at one point.
  void click(std::int32_t x, std::int32_t y, std::int32_t button = 0) {
    root()->on_mouse(x, y, button, 0);
    root()->on_mouse(x, y, button, 1);
  }

  std::vector<std::string> log;
  std::vector<event> events;
  std::vector<mouse_data> records;
  test_container* panel = nullptr;
  probe_item* left = nullptr;
  probe_item* right = nullptr;
};

TEST_F(input_test, a_click_focuses_the_item_under_the_pointer_and_reaches_it_in_its_own_coordinates) {
  click(115, 115);
  EXPECT_EQ(root()->get_focus(), left);
  EXPECT_EQ(log, (std::vector<std::string>{"left mouse 0 at 5,5", "left enter", "left mouse 1 at 5,5"}));
  EXPECT_EQ(left->last.press_local, (ivec2{5, 5}));
  EXPECT_EQ(root()->get_pointer_state(), 1);
  EXPECT_TRUE(records.empty());
}

TEST_F(input_test, a_release_shows_the_cursor_a_dragging_item_hid) {
  left->on_mouse_hook = [](mouse_event& e) {
    if (e.pointer_state == 0) system::system_tools::instance()->hide_cursor();
  };
  ASSERT_NE(system::system_tools::instance()->display(), nullptr);
  root()->on_mouse(115, 115, 0, 0);
  EXPECT_LT(system::system_tools::instance()->cursor_display_counter(), 0);
  root()->on_mouse(130, 115, -1, -1);
  root()->on_mouse(130, 115, 0, 1);
  EXPECT_GE(system::system_tools::instance()->cursor_display_counter(), 0);
}

TEST_F(input_test, messages_nothing_uses_reach_the_pointer_callback_and_every_message_the_signal) {
  std::vector<mouse_data> raw;
  auto token = root()->mouse_signal.connect([&](const mouse_data& d) { raw.push_back(d); });
  click(700, 500);
  EXPECT_EQ(root()->get_focus(), nullptr);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].mouse_item_id, unconsumed_pointer_id);
  EXPECT_EQ(records[0].mouse_state, 0);
  EXPECT_EQ(records[1].mouse_state, 1);
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0].mouse_item_id, 0);
  EXPECT_EQ(raw[0].mouse_width, 800);
}

TEST_F(input_test, only_the_button_of_the_running_gesture_counts_and_a_wheel_notch_starts_none) {
  root()->on_mouse(115, 115, 1, 0);  // middle press
  log.clear();
  EXPECT_FALSE(root()->on_mouse(215, 115, 0, 0));  // left press while the middle one is held
  EXPECT_FALSE(root()->on_mouse(215, 115, 0, 1));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(root()->get_focus(), left);
  root()->on_mouse(115, 115, 1, 1);

  // A wheel notch leaves the pointer state at 5; the next right press is
  // still taken.
  root()->on_mouse(215, 115, 1, 5);
  log.clear();
  root()->on_mouse(215, 115, 2, 0);
  EXPECT_EQ(root()->get_focus(), right);
  EXPECT_EQ(log, std::vector<std::string>{"right mouse 0 at 5,5"});
}

TEST_F(input_test, alt_wheel_zooms_in_steps_inside_its_limits_and_keeps_the_point_under_the_pointer) {
  modifiers.alt = true;
  struct step {
    float from;
    std::int32_t code;
    float to;
    bool zooming;
  };
  for (const step& s : {step{1.0f, 5, 0.9f, true}, step{0.55f, 5, 0.55f, true}, step{1.05f, 5, 1.0f, false},
                        step{3.95f, 6, 3.95f, true}, step{2.0f, 6, 2.1f, true}}) {
    SCOPED_TRACE(s.from);
    root()->set_zoom(s.from);
    root()->set_pan({0, 0});
    EXPECT_TRUE(root()->on_mouse(400, 300, 1, s.code));
    EXPECT_FLOAT_EQ(root()->get_zoom(), s.to);
    EXPECT_EQ(root()->is_zooming(), s.zooming);
  }
  // Under the pointer at (600, 300): the UI point stays where it was.
  root()->set_zoom(1.0f);
  root()->set_pan({0, 0});
  root()->on_mouse(600, 300, 1, 6);  // to 1.1
  const ivec2 pan = root()->get_pan();
  EXPECT_EQ(pan.y, 0);
  EXPECT_EQ(pan.x, static_cast<std::int32_t>(200 / 1.1f - 200));
  root()->on_mouse_move(600, 300);
  EXPECT_NEAR(root()->get_mouse_position().x, 600, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(input_test, alt_middle_drag_zooms_alt_right_drag_pans_and_clicks_after_a_wheel_zoom_reach_items) {
  modifiers.alt = true;
  EXPECT_TRUE(root()->on_mouse(400, 100, 1, 0));
  EXPECT_TRUE(root()->on_mouse(400, 200, -1, -1));
  EXPECT_FLOAT_EQ(root()->get_zoom(), 1.5f);
  EXPECT_TRUE(root()->on_mouse(400, 200, 1, 1));
  root()->set_zoom(1.0f);

  EXPECT_TRUE(root()->on_mouse(400, 100, 2, 0));
  EXPECT_TRUE(root()->on_mouse(430, 80, -1, -1));
  EXPECT_EQ(root()->get_pan(), (ivec2{30, -20}));
  EXPECT_TRUE(root()->on_mouse(430, 80, 2, 1));
  root()->set_pan({0, 0});

  // Alt-wheel leaves the zoom at 0.9 (`is_zooming`); a plain click is not
  // swallowed by a gesture that never started.
  root()->on_mouse(400, 300, 1, 5);
  ASSERT_TRUE(root()->is_zooming());
  modifiers.alt = false;
  log.clear();
  const ivec2 ui = root()->window_to_ui({0, 0});
  const ivec2 target{static_cast<std::int32_t>((115 - ui.x) * 0.9f), static_cast<std::int32_t>((115 - ui.y) * 0.9f)};
  click(target.x + 1, target.y + 1);
  EXPECT_EQ(root()->get_focus(), left);
  EXPECT_FALSE(log.empty());
}

TEST_F(input_test, a_right_click_opens_the_contextual_menu_unless_the_pointer_moved_four_pixels) {
  auto menu = std::make_shared<test_container>("menu", 50, 26);
  menu->set_auto_size(false);
  menu->set_size(60, 40);
  left->set_contextual_menu(menu);
  root()->on_mouse(115, 115, 2, 0);
  root()->on_mouse(119, 115, 2, 1);
  EXPECT_EQ(root()->get_pop_up(), nullptr);

  root()->on_mouse(115, 115, 2, 0);
  root()->on_mouse(118, 118, 2, 1);
  EXPECT_EQ(root()->get_pop_up(), menu.get());
  EXPECT_TRUE(root()->is_menu_open());
  EXPECT_EQ(menu->get_position(), (ivec2{118, 118}));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind(), event_kind::contextual_menu);
  EXPECT_EQ(events.back().caller_id, 11);

  // A press outside the open menu closes it.
  root()->on_mouse(700, 500, 0, 0);
  root()->on_mouse(700, 500, 0, 1);
  EXPECT_EQ(root()->get_pop_up(), nullptr);
  EXPECT_FALSE(root()->is_menu_open());
  root()->forget(menu.get());
}

TEST_F(input_test, a_right_click_on_empty_space_opens_the_context_pop_up_kept_inside_the_window) {
  auto* context = new test_container("context", 60, 26);
  context->set_auto_size(false);
  context->set_size(100, 80);
  root()->set_context_pop_up(context);
  click(750, 580, 2);
  EXPECT_EQ(root()->get_pop_up(), context);
  EXPECT_EQ(context->get_position(), (ivec2{700, 520}));
}

TEST_F(input_test, the_hidden_ui_hands_the_pointer_only_to_the_raw_listeners) {
  root()->set_ui_shown(false);
  EXPECT_FALSE(root()->on_mouse(115, 115, 0, 0));
  EXPECT_EQ(root()->get_focus(), nullptr);
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].mouse_item_id, unconsumed_pointer_id);
}

TEST_F(input_test, emitted_records_take_ctrl_and_shift_from_the_keyboard_and_keep_their_alt) {
  modifiers = {true, false, true};
  root()->emit_mouse_data(mouse_data(1, 2, 3, 4, 0, 1, 7, "s", false, false, true, false));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].mouse_ctrl_down);
  EXPECT_TRUE(records[0].mouse_alt_down);
  EXPECT_TRUE(records[0].mouse_shift_down);
}

TEST_F(input_test, hover_follows_the_pointer) {
  root()->on_mouse_move(115, 115);
  root()->on_mouse_move(116, 115);
  root()->on_mouse_move(215, 115);
  root()->on_mouse_move(700, 500);
  EXPECT_EQ(log, (std::vector<std::string>{"left enter", "left leave", "right enter", "right leave"}));
  EXPECT_EQ(root()->get_hover(), nullptr);
}

TEST_F(input_test, pointer_messages_climb_through_forwarding_items_only) {
  left->forward(true);
  std::vector<std::int32_t> panel_records;
  click(115, 115);
  // The panel is reached (it forwards nothing it does not use to the
  // product as a record with its own id).
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].mouse_item_id, 10);
  EXPECT_EQ(records[0].mouse_x, 15);
  records.clear();
  click(215, 115);
  EXPECT_TRUE(records.empty());
}

TEST_F(input_test, an_item_deleted_by_its_own_pointer_handler_ends_the_walk) {
  left->forward(true);
  left->on_mouse_hook = [this](mouse_event&) { root()->remove_container(panel, true); };
  root()->on_mouse(115, 115, 0, 0);
  EXPECT_TRUE(root()->get_top_containers().empty());
  EXPECT_EQ(root()->get_focus(), nullptr);
  EXPECT_FALSE(root()->on_mouse(115, 115, 0, 1));
}

TEST_F(input_test, an_item_deleted_by_a_listener_before_the_press_reaches_it_gets_no_focus) {
  event pending(9, 77);
  root()->post_event(pending);
  root()->set_event_callback([this](const event& e) {
    if (e.id == 77) root()->remove_container(panel, true);
  });
  EXPECT_FALSE(root()->on_mouse(115, 115, 0, 0));
  EXPECT_EQ(root()->get_focus(), nullptr);
  EXPECT_TRUE(log.empty());
}

TEST_F(input_test, drag_and_drop_reaches_the_accepting_target_and_a_key_repeats_the_drag_over) {
  right->accepts_drags = true;
  drag_record d;
  d.text = "clip";
  root()->on_mouse(115, 115, 0, 0);
  ASSERT_TRUE(root()->start_drag(d));
  EXPECT_FALSE(root()->start_drag(drag_record{}));
  log.clear();
  root()->on_mouse(215, 115, -1, -1);
  EXPECT_EQ(root()->get_drop_target(), right);
  EXPECT_TRUE(root()->is_drop_accepted());
  root()->on_key('A', 1);
  root()->on_mouse(115, 115, -1, -1);
  EXPECT_EQ(root()->get_drop_target(), nullptr);
  root()->on_mouse(216, 116, -1, -1);
  root()->on_mouse(216, 116, 0, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"right drag over 5,5", "right drag over 5,5", "right drag leave",
                                           "right drag over 6,6", "right enter", "right drop clip"}));
  EXPECT_FALSE(root()->is_dragging());
}

key_shortcut shortcut(std::int32_t key, std::int32_t command, std::uint32_t states, bool ctrl = false,
                      bool in_modal = false) {
  key_shortcut s;
  s.key = key;
  s.ctrl = ctrl;
  s.command_id = command;
  s.key_states = bit_field<std::uint32_t>(states);
  s.in_modal = in_modal;
  return s;
}

TEST_F(input_test, global_shortcuts_fire_by_key_state_and_a_repeat_fires_only_repeat_shortcuts) {
  root()->add_shortcut(shortcut('K', 100, 1u << 1));
  root()->add_shortcut(shortcut('K', 101, 1u << 2));
  root()->add_shortcut(shortcut('K', 102, 1u << 3));
  EXPECT_TRUE(root()->on_key('K', 1));
  EXPECT_TRUE(root()->on_key('K', 1));  // auto-repeat: no release between
  EXPECT_TRUE(root()->on_key('K', 1));
  EXPECT_TRUE(root()->on_key('K', 3));
  std::vector<std::int32_t> ids;
  for (const event& e : events) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{100, 101, 101, 102}));
  EXPECT_EQ(events[0].kind(), event_kind::shortcut);
  EXPECT_EQ(events[0].i_value, 'K');
  EXPECT_EQ(events[0].a_data, 0.0);
  EXPECT_EQ(events[0].mouse_state, 1);
}

TEST_F(input_test, shortcut_tables_follow_the_focus_chain_then_the_front_container_then_the_global_list) {
  root()->add_shortcut(shortcut('G', 300, 2, true));
  root()->add_container_shortcut(10, shortcut('P', 200, 2, true));
  panel->set_str_id("panel-s", false, true);
  modifiers.ctrl = true;
  click(115, 115);
  log.clear();
  EXPECT_TRUE(root()->on_key('P', 1));
  EXPECT_TRUE(root()->on_key('G', 1));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, 200);
  EXPECT_EQ(events[0].string_id, "panel-s");
  EXPECT_EQ(events[0].a_data, 1.0);
  EXPECT_EQ(events[1].id, 300);
  EXPECT_EQ(events[1].string_id, "");
  // The focus item and its parent were asked first.
  EXPECT_EQ(log.front(), "left key 80 1");

  // A modal box blocks global shortcuts without `in_modal`.
  events.clear();
  root()->set_modal(true);
  EXPECT_FALSE(root()->on_key('G', 3));
  EXPECT_FALSE(root()->on_key('G', 1));
  root()->add_shortcut(shortcut('H', 301, 2, true, true));
  EXPECT_TRUE(root()->on_key('H', 1));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 301);
  root()->set_modal(false);
}

TEST_F(input_test, keys_go_from_a_pop_up_to_its_owner_and_an_owner_loop_ends) {
  auto* pop = new pop_up_widget(left);
  auto* inside = new probe_item("inside", invalid_id, log);
  pop->add_item(inside);
  root()->set_pop_up(pop);
  root()->set_focus(inside);
  log.clear();
  EXPECT_FALSE(root()->on_key('Q', 1));
  EXPECT_EQ(log, (std::vector<std::string>{"inside key 81 1", "left key 81 1"}));

  // A pop-up owned by its own child would send the key round for ever.
  pop->set_owner(inside);
  log.clear();
  ulra::test::report_capture capture;
  EXPECT_FALSE(root()->on_key('Q', 1));
  ASSERT_EQ(capture.asserts().size(), 1u);
  EXPECT_EQ(capture.asserts()[0].expression, "++steps <= max_key_chain");
  root()->set_pop_up(nullptr);
  delete pop;
}

TEST_F(input_test, ctrl_alt_shift_f9_reloads_the_skin_and_f9_alone_is_an_ordinary_key) {
  key_shortcut with_all = shortcut(120, 400, 2, true);
  with_all.alt = with_all.shift = true;
  root()->add_shortcut(with_all);
  root()->add_shortcut(shortcut(120, 401, 2));
  modifiers = {true, true, true};
  EXPECT_TRUE(root()->on_key(120, 1));
  EXPECT_TRUE(events.empty());
  root()->on_key(120, 3);
  modifiers = {};
  EXPECT_TRUE(root()->on_key(120, 1));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 401);
}

TEST_F(input_test, equal_shortcuts_replace_each_other_and_are_listed_by_command) {
  root()->add_shortcut(shortcut('A', 1, 2));
  root()->add_shortcut(shortcut('A', 2, 6));  // shares bit 1 with the first: replaces it
  root()->add_shortcut(shortcut('A', 1, 8));
  root()->add_container_shortcut(30, shortcut('B', 1, 2));
  root()->add_container_shortcut(20, shortcut('C', 1, 2));
  std::vector<std::int32_t> keys;
  for (const key_shortcut& s : root()->get_shortcuts_for_command(1)) keys.push_back(s.key);
  EXPECT_EQ(keys, (std::vector<std::int32_t>{'A', 'C', 'B'}));
  EXPECT_EQ(root()->get_shortcuts_for_command(2).size(), 1u);
}

TEST_F(input_test, keys_and_characters_climb_from_the_focus_item_and_escape_closes_the_pop_up) {
  click(115, 115);
  log.clear();
  right->uses_chars = true;
  EXPECT_FALSE(root()->on_char('x' | 0x100));
  EXPECT_EQ(log, std::vector<std::string>{"left char 120"});

  auto* pop = new test_container("pop", 70, 39);
  root()->set_pop_up(pop);
  EXPECT_TRUE(root()->on_key(27, 1));
  EXPECT_EQ(root()->get_pop_up(), nullptr);
  EXPECT_FALSE(pop->is_visible());
  delete pop;
}

// Random messages over panels whose items delete themselves, close their
// panel, forward to their parents, open menus and accept drops: the root
// never keeps or reaches a deleted item (ASan watches) and its focus and
// hover always lie in the tree.
TEST_F(input_test, random_input_never_reaches_a_deleted_item) {
  auto menu = std::make_shared<test_container>("menu", 50, 26);
  menu->set_auto_size(false);
  menu->set_size(60, 40);
  auto build = [&] {
    auto* c = new test_container("random", 20);
    c->set_auto_size(false);
    c->set_size(300, 200);
    c->set_title_bar_visible(true);
    c->set_resizable(true);
    c->set_hide_on_focus_loss(root()->get_top_containers().size() % 2 == 1);
    c->set_visible(true);
    for (int i = 0; i < 6; ++i) {
      auto* p = new probe_item("r" + std::to_string(i), 30 + i, log);
      p->set_auto_size(false);
      p->set_placement(0);
      c->add_item(p);
      p->set_position(10 + (i % 3) * 90, 30 + (i / 3) * 60);
      p->set_size(80, 50);
      p->forward(i % 2 == 0);
      p->accepts_drags = i == 4;
      if (i == 1) p->set_contextual_menu(menu);
      if (i == 2) p->on_mouse_hook = [c, p](mouse_event& e) {
        if (e.pointer_state == 0) c->remove_item(p, true);
      };
      if (i == 3) p->on_mouse_hook = [this, c](mouse_event& e) {
        if (e.pointer_state == 4) root()->remove_container(c, true);
      };
      if (i == 5) p->on_mouse_hook = [this](mouse_event& e) {
        if (e.pointer_state == 0) root()->start_drag(drag_record{});
      };
    }
    root()->push_container(c);
    c->set_position(static_cast<std::int32_t>(root()->get_top_containers().size() % 3) * 150, 100);
  };
  root()->set_event_callback([this](const event& e) {
    if (e.kind() == event_kind::closed && !root()->get_top_containers().empty())
      root()->remove_container(root()->get_top_containers().front(), true);
  });
  root()->add_shortcut(shortcut('W', 1, 2, true));
  std::mt19937 random(20261218);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto in_tree = [&](const item* it) {
    if (!it) return true;
    for (const container* c : root()->get_top_containers())
      if (c->contains_item(it)) return true;
    return (root()->get_pop_up() && root()->get_pop_up()->contains_item(it)) || it == menu.get();
  };
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    if (root()->get_top_containers().size() < 3) build();
    modifiers = {pick(8) == 0, pick(8) == 0, pick(6) == 0};
    const std::int32_t x = pick(800), y = pick(600);
    switch (pick(9)) {
      case 0: root()->on_mouse_move(x, y); break;
      case 1: root()->on_mouse(x, y, pick(3), 0); break;
      case 2: root()->on_mouse(x, y, pick(3), 1); break;
      case 3: root()->on_mouse(x, y, -1, -1); break;
      case 4: root()->on_mouse(x, y, 0, 4); break;
      case 5: root()->on_mouse(x, y, 1, 5 + pick(2)); break;
      case 6: root()->on_key(std::vector<std::int32_t>{'W', 27, 114, 115, 16, 17, 18, 'A'}[pick(8)], 1 + 2 * pick(2)); break;
      case 7: root()->on_char(static_cast<std::uint32_t>(pick(256))); break;
      default: root()->on_mouse(x, y, 0, 1); break;
    }
    ASSERT_TRUE(in_tree(root()->get_focus()));
    ASSERT_TRUE(in_tree(root()->get_hover()));
    ASSERT_TRUE(in_tree(root()->get_drop_target()));
    log.clear();
  }
  root()->set_pop_up(nullptr);
  root()->forget(menu.get());
}

}  // namespace
}  // namespace ulra::tolvi::test
