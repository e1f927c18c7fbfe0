#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/contextual_menu.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {
namespace {

constexpr std::int32_t entry_height = 16;

ivec2 add(ivec2 a, ivec2 b) { return {a.x + b.x, a.y + b.y}; }

// An entry of a fixed width (the synthetic font would size it by its label).
test_item* entry(const std::string& label, std::int32_t id, std::int32_t width) {
  auto* e = new test_item(label, id, 28);
  e->set_auto_size(false);
  e->set_size(width, entry_height);
  return e;
}

class contextual_menu_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_window_size(800, 600);
    root()->set_event_callback([this](const event& e) { events.push_back(e); });
  }

  // A menu "Edit" with "Copy" (id 1), "Paste" (2) and a nested menu "More"
  // holding "Deeper" (3); the caller is item 77 "row".
  std::shared_ptr<contextual_menu> make_menu() {
    auto menu = std::make_shared<contextual_menu>("Edit", 50, nullptr);
    menu->add_item(entry("Copy", 1, 100));
    menu->add_item(entry("Paste", 2, 100));
    auto* more = new contextual_menu("More", 51, nullptr);
    more->add_item(entry("Deeper", 3, 90));
    menu->insert_item(more);
    menu->set_caller(77, "row");
    return menu;
  }

  // The command an entry raised (the closing menu reports too).
  static const event* command(const std::vector<event>& got, std::int32_t id) {
    for (const event& e : got)
      if (e.id == id && e.event_type == 0) return &e;
    return nullptr;
  }

  std::vector<event> take_events() {
    root()->process_events();
    std::vector<event> out;
    out.swap(events);
    return out;
  }

  static mouse_event release_at(ivec2 p) {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(pointer_code::release);
    e.local_position = p;
    e.mouse_position = p;
    return e;
  }

  std::vector<event> events;
};

TEST_F(contextual_menu_test, a_new_menu_holds_one_empty_unfocusable_content_widget_and_no_caller) {
  contextual_menu menu("Edit", 50, nullptr);
  EXPECT_EQ(menu.get_type(), 26);
  EXPECT_EQ(menu.get_id(), 50);
  EXPECT_EQ(menu.get_label(), "Edit");
  ASSERT_EQ(menu.get_item_count(), 1);
  widget* content = menu.get_content();
  ASSERT_EQ(menu.get_item(0), content);
  EXPECT_EQ(content->get_item_count(), 0);
  EXPECT_FALSE(content->accepts_focus());
  EXPECT_EQ(content->get_placement(), 0);
  EXPECT_EQ(content->get_position(), (ivec2{0, 0}));
  EXPECT_EQ(menu.get_target_id(), -999999999);
  EXPECT_EQ(menu.get_entry_width(), 0);
  EXPECT_TRUE(menu.get_sub_menus().empty());
}

TEST_F(contextual_menu_test, every_entry_takes_the_width_of_the_widest) {
  contextual_menu menu("Edit", 50, nullptr);
  auto* a = entry("a", 1, 80);
  auto* b = entry("b", 2, 140);
  auto* c = entry("c", 3, 60);
  menu.add_item(a);
  menu.add_separator();
  menu.add_item(b);
  menu.add_item(c);
  EXPECT_EQ(menu.get_entry_width(), 140);
  for (item* it : menu.get_content()->get_items()) EXPECT_EQ(it->get_width(), 140) << it->get_label();
  EXPECT_EQ(a->get_height(), entry_height);
  EXPECT_EQ(menu.get_content()->get_item(1)->get_height(), 6);
  // The entries stand one under the other, the content and the menu around them.
  EXPECT_LT(a->get_position().y, b->get_position().y);
  EXPECT_LT(b->get_position().y, c->get_position().y);
  EXPECT_GE(menu.get_width(), 140);
  menu.add_item(nullptr);
  EXPECT_EQ(menu.get_content()->get_item_count(), 4);
}

TEST_F(contextual_menu_test, a_nested_menu_is_hidden_given_an_entry_with_its_title_and_the_caller) {
  auto menu = make_menu();
  ASSERT_EQ(menu->get_sub_menus().size(), 1u);
  contextual_menu* more = menu->get_sub_menus()[0];
  EXPECT_FALSE(more->is_visible());
  EXPECT_EQ(more->get_parent(), menu.get());
  ASSERT_EQ(menu->get_sub_menu_toggles().size(), 1u);
  sub_contextual_menu_toggle* t = menu->get_sub_menu_toggles()[0];
  EXPECT_EQ(t->get_type(), 27);
  EXPECT_EQ(t->get_label(), "More");
  EXPECT_EQ(t->get_menu_index(), 0);
  EXPECT_FALSE(t->get_state());
  EXPECT_EQ(t->get_parent(), menu->get_content());
  EXPECT_EQ(more->get_target_id(), 77);
  EXPECT_EQ(more->get_target_string_id(), "row");
}

TEST_F(contextual_menu_test, a_menu_that_has_a_parent_or_would_own_itself_is_refused_with_a_report) {
  auto menu = make_menu();
  contextual_menu* more = menu->get_sub_menus()[0];
  contextual_menu other("Other", 60, nullptr);
  ulra::test::report_capture capture;
  other.insert_item(more);
  ASSERT_EQ(capture.asserts().size(), 1u);
  EXPECT_EQ(capture.asserts()[0].message, "contextual_menu::insert_item : contextual menu already have a parent");
  EXPECT_EQ(capture.asserts()[0].expression, "sub->get_parent() == nullptr");
  EXPECT_EQ(more->get_parent(), menu.get());
  EXPECT_TRUE(other.get_sub_menus().empty());
  EXPECT_EQ(other.get_content()->get_item_count(), 0);

  menu->insert_item(menu.get());
  EXPECT_EQ(capture.asserts().size(), 2u);
  EXPECT_EQ(menu->get_sub_menus().size(), 1u);
}

TEST_F(contextual_menu_test, clearing_leaves_a_fresh_empty_content_widget) {
  auto menu = make_menu();
  const widget* old_content = menu->get_content();
  menu->clear_entries();
  ASSERT_EQ(menu->get_item_count(), 1);
  EXPECT_NE(menu->get_content(), nullptr);
  EXPECT_EQ(menu->get_item(0), menu->get_content());
  EXPECT_EQ(menu->get_content()->get_item_count(), 0);
  EXPECT_TRUE(menu->get_sub_menus().empty());
  EXPECT_TRUE(menu->get_sub_menu_toggles().empty());
  EXPECT_EQ(menu->get_entry_width(), 0);
  (void)old_content;
  // Refilled, it works as new.
  menu->add_item(entry("again", 9, 70));
  EXPECT_EQ(menu->get_entry_width(), 70);
}

TEST_F(contextual_menu_test, the_owner_event_and_entry_commands_name_the_caller) {
  auto menu = make_menu();
  menu->raise_owner_event();
  std::vector<event> got = take_events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, 26);
  EXPECT_EQ(got[0].event_type, 24);
  EXPECT_EQ(got[0].id, 50);
  EXPECT_EQ(got[0].i_value, 77);
  EXPECT_EQ(got[0].caller_id, 77);
  EXPECT_EQ(got[0].s_value, "row");
  EXPECT_EQ(got[0].caller_string_id, "row");

  menu->set_caller(5, "five");
  EXPECT_EQ(menu->get_sub_menus()[0]->get_target_id(), 5);
  item* paste = menu->get_content()->get_item(1);
  const ivec2 at{paste->get_position().x + 3, paste->get_position().y + 3};
  mouse_event e = release_at(at);
  EXPECT_TRUE(menu->on_mouse(e));
  got = take_events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, 28);
  EXPECT_EQ(got[0].event_type, 0);
  EXPECT_EQ(got[0].id, 2);
  EXPECT_EQ(got[0].caller_id, 5);
  EXPECT_EQ(got[0].caller_string_id, "five");

  // A disabled entry, a separator and empty space choose nothing.
  paste->set_enabled(false);
  e = release_at(at);
  EXPECT_FALSE(menu->on_mouse(e));
  e = release_at({-50, -50});
  EXPECT_FALSE(menu->on_mouse(e));
  EXPECT_TRUE(take_events().empty());
}

TEST_F(contextual_menu_test, hovering_a_sub_menu_entry_opens_its_menu_beside_it_and_another_entry_closes_it) {
  auto menu = make_menu();
  menu->set_position(100, 100);
  sub_contextual_menu_toggle* t = menu->get_sub_menu_toggles()[0];
  contextual_menu* more = menu->get_sub_menus()[0];
  const ivec2 tp = t->get_position();
  menu->on_pointer_over({tp.x + 2, tp.y + 2});
  EXPECT_TRUE(t->get_state());
  EXPECT_TRUE(t->is_menu_hover());
  EXPECT_TRUE(more->is_visible());
  const std::int32_t margin = tp.x;
  EXPECT_EQ(more->get_position(), (ivec2{tp.x + t->get_width() + margin, tp.y - margin}));
  EXPECT_FALSE(menu->opens_left());
  std::vector<event> got = take_events();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, 26);  // the nested menu tells its owner it opened
  EXPECT_EQ(got[0].event_type, 24);
  EXPECT_EQ(got[0].caller_id, 77);
  EXPECT_EQ(got[1].type, 27);
  EXPECT_EQ(got[1].event_type, 12);
  EXPECT_EQ(got[1].id, 0);
  EXPECT_TRUE(got[1].b_value);

  // Inside the open nested menu counts as inside the menu.
  EXPECT_TRUE(menu->contains({more->get_position().x + 3, more->get_position().y + 3}));

  const item* copy = menu->get_content()->get_item(0);
  menu->on_pointer_over({copy->get_position().x + 2, copy->get_position().y + 2});
  EXPECT_FALSE(t->get_state());
  EXPECT_FALSE(more->is_visible());
  EXPECT_FALSE(menu->contains({more->get_position().x + 3, more->get_position().y + 3}));
}

TEST_F(contextual_menu_test, nested_menus_open_left_at_the_right_edge_and_keep_doing_so) {
  auto menu = make_menu();
  contextual_menu* more = menu->get_sub_menus()[0];
  auto* deepest = new contextual_menu("Deepest", 52, nullptr);
  deepest->add_item(entry("x", 4, 80));
  more->insert_item(deepest);
  menu->set_position(800 - menu->get_width() - 20, 100);
  sub_contextual_menu_toggle* t = menu->get_sub_menu_toggles()[0];
  const ivec2 tp = t->get_position();
  menu->on_pointer_over({tp.x + 2, tp.y + 2});
  EXPECT_TRUE(menu->opens_left());
  EXPECT_EQ(more->get_position().x, tp.x - tp.x - more->get_width());

  // The nested menu has room on its right, yet its own nested menu turns left too.
  sub_contextual_menu_toggle* t2 = more->get_sub_menu_toggles()[0];
  const ivec2 t2p = t2->get_position();
  more->on_pointer_over({t2p.x + 2, t2p.y + 2});
  EXPECT_TRUE(deepest->is_visible());
  EXPECT_TRUE(more->opens_left());
  EXPECT_LT(deepest->get_position().x, 0);

  // Hiding the outer menu closes the whole chain.
  menu->hide();
  EXPECT_FALSE(more->is_visible());
  EXPECT_FALSE(deepest->is_visible());
  EXPECT_FALSE(t->get_state());
  EXPECT_FALSE(t2->get_state());
}

TEST_F(contextual_menu_test, a_nested_menu_near_the_bottom_ends_at_the_status_bar) {
  auto* status = new test_container("status", 901, 31);
  status->set_auto_size(false);
  status->set_size(800, 20);
  root()->set_status_bar(status);
  auto menu = make_menu();
  menu->set_position(100, 575);
  sub_contextual_menu_toggle* t = menu->get_sub_menu_toggles()[0];
  contextual_menu* more = menu->get_sub_menus()[0];
  const ivec2 tp = t->get_position();
  menu->on_pointer_over({tp.x + 2, tp.y + 2});
  ASSERT_TRUE(more->is_visible());
  EXPECT_EQ(more->get_absolute_position().y + more->get_height(), 600 - 20);
}

TEST_F(contextual_menu_test, keys_move_the_highlight_open_nested_menus_go_back_and_choose) {
  auto menu = make_menu();
  root()->set_pop_up(menu.get());
  contextual_menu* more = menu->get_sub_menus()[0];
  EXPECT_TRUE(menu->on_key(40, 1));  // down: Copy
  EXPECT_EQ(menu->get_key_index(), 0);
  EXPECT_TRUE(menu->on_key(38, 1));  // up wraps to the last entry: More
  EXPECT_EQ(menu->get_key_index(), 2);
  EXPECT_TRUE(menu->on_key(39, 1));  // right opens More and moves into it
  EXPECT_TRUE(more->is_visible());
  EXPECT_EQ(root()->get_focus(), more);
  EXPECT_EQ(more->get_key_index(), 0);
  EXPECT_TRUE(more->on_key(37, 1));  // left goes back
  EXPECT_FALSE(more->is_visible());
  EXPECT_EQ(root()->get_focus(), menu.get());
  take_events();

  menu->on_key(39, 1);
  EXPECT_TRUE(more->on_key(13, 1));  // enter chooses Deeper and the menus close
  std::vector<event> got = take_events();
  const event* chosen = command(got, 3);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->type, 28);
  EXPECT_EQ(chosen->caller_id, 77);
  EXPECT_EQ(chosen->caller_string_id, "row");
  EXPECT_FALSE(menu->is_visible());
  EXPECT_EQ(root()->get_pop_up(), nullptr);
}

TEST_F(contextual_menu_test, a_right_click_opens_the_items_menu_at_the_pointer_and_a_nested_entry_is_chosen) {
  auto* panel = new test_container("panel", 10);
  panel->set_auto_size(false);
  panel->set_size(300, 200);
  auto* target = new test_item("target", 20);
  target->set_auto_size(false);
  target->set_placement(0);
  panel->add_item(target);
  target->set_position(10, 10);
  target->set_size(100, 20);
  root()->push_container(panel);
  panel->set_position(100, 100);
  auto menu = make_menu();
  target->set_contextual_menu(menu);
  menu->hide();

  root()->on_mouse(120, 115, 2, 0);
  root()->on_mouse(120, 115, 2, 1);
  ASSERT_EQ(root()->get_pop_up(), menu.get());
  EXPECT_TRUE(menu->is_visible());
  EXPECT_EQ(menu->get_position(), (ivec2{120, 115}));
  take_events();

  // Over "More", then over "Deeper" in the nested menu, and a click there.
  const ivec2 more_at = add(menu->get_position(), menu->get_sub_menu_toggles()[0]->get_position());
  root()->on_mouse_move(more_at.x + 5, more_at.y + 5);
  contextual_menu* more = menu->get_sub_menus()[0];
  ASSERT_TRUE(more->is_visible());
  const ivec2 deeper_at = add(more->get_absolute_position(), more->get_content()->get_item(0)->get_position());
  root()->on_mouse_move(deeper_at.x + 5, deeper_at.y + 5);
  EXPECT_TRUE(more->is_visible());
  root()->on_mouse(deeper_at.x + 5, deeper_at.y + 5, 0, 0);
  root()->on_mouse(deeper_at.x + 5, deeper_at.y + 5, 0, 1);
  std::vector<event> got = take_events();
  const event* chosen = command(got, 3);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->type, 28);
  EXPECT_EQ(chosen->caller_id, 77);
  EXPECT_EQ(chosen->caller_string_id, "row");
  EXPECT_FALSE(menu->is_visible());
  EXPECT_EQ(root()->get_pop_up(), nullptr);
}

// --- state in the tag format ---

std::string saved(const item& it) {
  std::ostringstream os;
  it.write_xml(os);
  return os.str();
}

TEST_F(contextual_menu_test, the_element_round_trips_with_its_entries_and_nested_menus) {
  auto menu = std::make_shared<contextual_menu>("Edit", 50, nullptr);
  menu->add_item(new button("Copy", 1));
  menu->add_separator();
  auto* more = new contextual_menu("More", 51, nullptr);
  more->add_item(new button("Deeper", 3));
  menu->insert_item(more);
  menu->set_caller(77, "row two");
  const std::string text = saved(*menu);

  contextual_menu back("", invalid_id, nullptr);
  ulra::test::report_capture capture;
  std::istringstream is(text + " <next>");
  back.read_xml(is);
  EXPECT_TRUE(capture.asserts().empty()) << capture.asserts()[0].summary();
  std::string rest;
  is >> rest;
  EXPECT_EQ(rest, "<next>");
  EXPECT_EQ(saved(back), text);
  EXPECT_EQ(back.get_target_string_id(), "row two");
  ASSERT_EQ(back.get_sub_menus().size(), 1u);
  ASSERT_EQ(back.get_sub_menu_toggles().size(), 1u);
  EXPECT_EQ(back.get_sub_menu_toggles()[0]->get_label(), "More");
  EXPECT_FALSE(back.get_sub_menus()[0]->is_visible());
  EXPECT_EQ(back.get_sub_menus()[0]->get_target_id(), 77);
  EXPECT_EQ(back.get_content()->get_item_count(), 3);
  // The loaded menu works: hovering its entry opens the loaded nested menu.
  const ivec2 tp = back.get_sub_menu_toggles()[0]->get_position();
  back.on_pointer_over({tp.x + 2, tp.y + 2});
  EXPECT_TRUE(back.get_sub_menus()[0]->is_visible());
}

TEST_F(contextual_menu_test, another_element_is_left_in_the_stream) {
  contextual_menu menu("Edit", 50, nullptr);
  std::istringstream is("<widget> </widget>");
  menu.read_xml(is);
  EXPECT_EQ(is.tellg(), 0);
  EXPECT_EQ(menu.get_label(), "Edit");
}

TEST_F(contextual_menu_test, hostile_elements_are_reported_and_leave_a_working_menu) {
  auto source = std::make_shared<contextual_menu>("Edit", 50, nullptr);
  source->add_item(new button("Copy", 1));
  source->insert_item(new contextual_menu("More", 51, nullptr));
  const std::string good = saved(*source);
  const auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  struct hostile {
    const char* what;
    std::string text;
  };
  const hostile cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"huge entry width", replace("<entry_width> ", "<entry_width> 99999999999 ")},
      {"negative entry width", replace("<entry_width> ", "<entry_width> -5")},
      {"entry naming no menu", replace("<menu_index> 0 ", "<menu_index> 7 ")},
      {"missing closing tag", replace("</contextual_menu>", "")},
      {"nan target", replace("<target_id> -999999999 ", "<target_id> nan ")},
  };
  for (const hostile& h : cases) {
    contextual_menu menu("", invalid_id, nullptr);
    ulra::test::report_capture capture;
    std::istringstream is(h.text);
    menu.read_xml(is);
    EXPECT_FALSE(capture.asserts().empty()) << h.what;
    ASSERT_NE(menu.get_content(), nullptr) << h.what;
    EXPECT_GE(menu.get_entry_width(), 0) << h.what;
    EXPECT_EQ(menu.get_sub_menus().size(), menu.get_sub_menu_toggles().size()) << h.what;
    // Still usable: entries can be added and the menu hovered.
    menu.add_item(entry("late", 9, 50));
    menu.on_pointer_over({3, 3});
    for (const sub_contextual_menu_toggle* t : menu.get_sub_menu_toggles())
      EXPECT_GE(t->get_menu_index(), 0) << h.what;
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
