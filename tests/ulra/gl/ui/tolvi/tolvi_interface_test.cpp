#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/scoped_setting.h"
#include "tolvi_fixture.h"
#include "ulra/config_singleton.h"

namespace ulra::tolvi::test {
namespace {

class tolvi_interface_test : public tolvi_test {
 protected:
  // A top-level container holding a nested container with one item.
  test_container* panel(std::int32_t id, std::int32_t item_id, std::int32_t item_type = 4) {
    auto* top = new test_container("panel", id);
    auto* group = new test_container("group", id + 1);
    group->add_item(new test_item("value", item_id, item_type));
    top->add_item(group);
    root()->add_container(top);
    return top;
  }

  ulra::test::scoped_restore diagnostics = ulra::test::scoped_setting(
      [] { return config_singleton::get_toggle(menu_cs_dev_mode_debug); },
      [](bool on) { config_singleton::set_toggle(menu_cs_dev_mode_debug, on); }, true);
};

TEST_F(tolvi_interface_test, the_invalid_id_finds_nothing_and_logs_nothing) {
  panel(1, invalid_id);
  ulra::test::report_capture capture;
  EXPECT_EQ(root()->get_item(invalid_id), nullptr);
  EXPECT_EQ(root()->get_item_by_name(invalid_id, ""), nullptr);
  EXPECT_EQ(root()->lookup_item(invalid_id), nullptr);
  EXPECT_TRUE(root()->get_items(invalid_id).empty());
  EXPECT_EQ(root()->get_top_container_of(invalid_id), -1);
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(tolvi_interface_test, an_item_found_the_long_way_is_found_through_the_cache_next) {
  panel(1, 50);
  test_container* target = panel(10, 60);
  ulra::test::report_capture capture;
  item* found = root()->get_item(60);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->get_parent()->get_parent(), target);
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].text,
            "TOLVI - looking for an item the long way, ID : 60 | type : 0 | name : \n"
            "(Note: This issue may have been triggered several times.)");
  clock.advance_ms(2000);  // a later long way would be logged again
  EXPECT_EQ(root()->get_item(60), found);
  EXPECT_EQ(capture.records().size(), 1u);
  // Not found: logged too, at most once a second.
  EXPECT_EQ(root()->get_item(61), nullptr);
  EXPECT_EQ(root()->get_item(62), nullptr);
  EXPECT_EQ(capture.records().size(), 2u);
}

TEST_F(tolvi_interface_test, the_diagnostics_stay_silent_when_switched_off) {
  config_singleton::set_toggle(menu_cs_dev_mode_debug, false);
  panel(1, 50);
  ulra::test::report_capture capture;
  EXPECT_NE(root()->get_item(50), nullptr);
  EXPECT_EQ(root()->get_item(50, 12), nullptr);
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(tolvi_interface_test, a_wrong_type_gives_null_and_is_logged_once_in_five_seconds) {
  panel(1, 50, 4);  // a slider's type
  ulra::test::report_capture capture;
  EXPECT_EQ(root()->get_item(50, 12), nullptr);
  const std::string message =
      "Unexpected UI item type for item '50'. Expected type '12'. Actual type '4'\n"
      "(Note: This issue may have been triggered several times.)";
  EXPECT_EQ(capture.count("Unexpected UI item type"), 1);
  EXPECT_TRUE(capture.contains(message));
  clock.advance_ms(4999);
  EXPECT_EQ(root()->get_item(50, 12), nullptr);
  EXPECT_EQ(capture.count("Unexpected UI item type"), 1);
  clock.advance_ms(1);
  EXPECT_EQ(root()->get_item(50, 12), nullptr);
  EXPECT_EQ(capture.count("Unexpected UI item type"), 2);
  EXPECT_NE(root()->get_item(50, 4), nullptr);
}

TEST_F(tolvi_interface_test, typed_lookups_over_the_whole_root) {
  test_container* a = panel(1, 50, 4);
  test_container* b = panel(10, 50, 21);
  auto* bar = new test_container("menu", 90, 24);
  bar->add_item(new test_item("entry", 50, 30));
  root()->set_menu(bar);

  // Menu bar first, then the top-level containers first to last.
  const std::vector<item*> all = root()->get_items(50);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->get_type(), 30);
  EXPECT_EQ(all[1]->get_type(), 4);
  EXPECT_EQ(all[2]->get_type(), 21);
  EXPECT_EQ(root()->get_items(50, 21).size(), 1u);

  EXPECT_EQ(root()->find_item(10, 50)->get_type(), 21);
  EXPECT_EQ(root()->get_top_container(1), a);
  EXPECT_EQ(root()->get_top_container(10, 9), b);
  EXPECT_EQ(root()->get_top_container(10, 24), nullptr);
  EXPECT_EQ(root()->get_top_container_of(50), 1);
  EXPECT_EQ(root()->get_top_container_of(999), -1);
  EXPECT_EQ(root()->get_item(90), bar);
  EXPECT_EQ(root()->get_item(10), b);  // a top-level container's own id
  EXPECT_TRUE(root()->check_item_type(a, 9));
  EXPECT_FALSE(root()->check_item_type(nullptr, 9));
}

TEST_F(tolvi_interface_test, lookups_by_name_need_the_string_id) {
  test_container* top = panel(1, 50);
  auto* named = new test_item("named", 50, 3);
  named->lock_layout();
  top->add_item(named);
  static_cast<container*>(top)->set_str_id("mixer", true, false);
  EXPECT_EQ(root()->get_item_by_name(50, "mixer"), top->find_item(50, "mixer"));
  EXPECT_EQ(root()->get_item_by_name(50, "elsewhere"), nullptr);
  EXPECT_EQ(root()->get_item_by_name(1, "mixer"), top);
}

TEST_F(tolvi_interface_test, adding_a_container_twice_only_shows_it) {
  auto* top = new test_container("panel", 1);
  top->set_position(40, 300);
  root()->add_container(top);
  EXPECT_EQ(top->get_position(), (ivec2{40, 16}));
  EXPECT_EQ(top->get_placement(), 0);
  top->hide();
  root()->add_container(top);
  EXPECT_EQ(root()->get_top_containers().size(), 1u);
  EXPECT_TRUE(top->is_visible());

  auto* kept = new test_container("kept", 2);
  kept->set_position(40, 300);
  root()->push_container(kept);
  EXPECT_EQ(kept->get_position(), (ivec2{40, 300}));

  root()->remove_container(kept, false);
  EXPECT_EQ(root()->get_top_containers().size(), 1u);
  delete kept;
}

TEST_F(tolvi_interface_test, bringing_a_container_to_the_front_moves_the_focus) {
  test_container* a = panel(1, 50);
  test_container* b = panel(10, 60);
  root()->set_focus(b);
  root()->set_foreground_container(b);  // already in front: nothing
  EXPECT_EQ(root()->get_focus(), b);
  root()->set_foreground_container(a);
  EXPECT_EQ(root()->get_front_container(), a);
  EXPECT_EQ(root()->get_focus(), a);
  EXPECT_TRUE(a->has_focus());
  EXPECT_FALSE(b->has_focus());
  root()->set_foreground_container_by_id(10);
  EXPECT_EQ(root()->get_front_container(), b);

  ulra::test::report_capture capture;
  root()->set_foreground_container(nullptr);
  EXPECT_EQ(capture.summaries(), std::vector<std::string>{
                                     "top_container != 0 | tolvi_interface::set_foreground_container : invalid top container"});
}

TEST_F(tolvi_interface_test, a_modal_root_refuses_to_drop_the_focus) {
  test_container* a = panel(1, 50);
  root()->set_focus(a);
  root()->set_modal(true);
  root()->set_focus(nullptr);
  EXPECT_EQ(root()->get_focus(), a);
  root()->set_modal(false);
  root()->set_focus(nullptr);
  EXPECT_EQ(root()->get_focus(), nullptr);
  EXPECT_FALSE(a->has_focus());
}

TEST_F(tolvi_interface_test, cycling_skips_hidden_containers) {
  test_container* a = panel(1, 50);
  test_container* b = panel(10, 60);
  test_container* c = panel(20, 70);  // order a b c, c in front
  b->set_visible(false);
  root()->cycle_containers(true);  // a to the back of the list: b c a
  EXPECT_EQ(root()->get_front_container(), a);
  root()->cycle_containers(true);  // b moves, hidden, so c moves too: a b c
  EXPECT_EQ(root()->get_front_container(), c);
  root()->cycle_containers(false);  // c, visible, to the start of the list: c a b
  EXPECT_EQ(root()->get_top_containers().front(), c);
  EXPECT_EQ(root()->get_front_container(), b);

  a->set_visible(false);
  c->set_visible(false);
  ulra::test::report_capture capture;
  root()->cycle_containers(true);  // nothing visible: stops after 100 moves
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"assert_loop_counter < 100"});
}

TEST_F(tolvi_interface_test, a_replaced_pop_up_is_hidden_and_reports_its_closing) {
  auto* first = new test_container("first", 30);
  auto* second = new test_container("second", 31);
  root()->set_pop_up(first);
  EXPECT_EQ(root()->get_focus(), first);
  root()->set_pop_up(second);
  EXPECT_FALSE(first->is_visible());
  EXPECT_EQ(root()->get_focus(), second);
  const auto& q = root()->queued_events();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].event_type, 23);
  EXPECT_EQ(q[0].id, 30);
  delete first;  // pop-ups are not owned by the root
  delete second;
  EXPECT_EQ(root()->get_pop_up(), nullptr);
  EXPECT_EQ(root()->get_focus(), nullptr);
}

TEST_F(tolvi_interface_test, closing_the_menu_closes_the_open_entry) {
  auto* pull_down = new test_container("pull-down", 40);
  root()->add_container(pull_down);
  root()->set_open_menu(pull_down);
  EXPECT_TRUE(root()->is_menu_open());
  root()->close_menu();
  EXPECT_FALSE(root()->is_menu_open());
  EXPECT_EQ(root()->get_open_menu_entry(), nullptr);
  EXPECT_EQ(pull_down->menu_closes, 1);
  EXPECT_FALSE(pull_down->is_visible());
  root()->close_menu();  // nothing open: nothing happens
  EXPECT_EQ(pull_down->menu_closes, 1);
}

TEST_F(tolvi_interface_test, the_bars_span_the_window_and_do_not_zoom) {
  root()->set_window_size(800, 600);
  auto* bar = new test_container("menu", 90, 24);
  bar->add_item(new test_item("entry", 91, 30));
  bar->set_size(10, 20);
  root()->set_menu(bar);
  EXPECT_EQ(bar->get_position(), (ivec2{0, 0}));
  EXPECT_EQ(bar->get_size(), (ivec2{800, 20}));
  EXPECT_FALSE(bar->is_zoomable());
  EXPECT_FALSE(bar->get_item(0)->is_zoomable());
  auto* status = new test_container("status", 95, 31);
  status->set_size(10, 24);
  root()->set_status_bar(status);
  EXPECT_EQ(status->get_position(), (ivec2{0, 576}));
  root()->set_menu(nullptr);  // the old bar is deleted
  EXPECT_EQ(root()->get_menu(), nullptr);
}

TEST_F(tolvi_interface_test, a_top_level_container_deleted_by_its_builder_leaves_the_root) {
  test_container* a = panel(1, 50);
  panel(10, 60);
  root()->set_focus(a->find_item(50));
  delete a;
  ASSERT_EQ(root()->get_top_containers().size(), 1u);
  EXPECT_EQ(root()->get_focus(), nullptr);
  EXPECT_EQ(root()->get_item(50), nullptr);  // the id cache's stale entry only costs a search
  EXPECT_NE(root()->get_item(60), nullptr);
}

TEST_F(tolvi_interface_test, the_root_is_created_once_under_concurrent_first_use) {
  tolvi_interface::destroy();
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  std::vector<tolvi_interface*> seen(8, nullptr);
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = tolvi_interface::instance();
    });
  go.store(true);
  for (auto& t : threads) t.join();
  for (tolvi_interface* p : seen) EXPECT_EQ(p, seen[0]);
  root()->modifier_keys = [] { return key_modifiers_state{}; };
}

TEST_F(tolvi_interface_test, the_reverse_of_an_action_swaps_its_states) {
  undo_action action(root(), "tolvi_action", "Rename");
  action.undo_action_state = "before";
  action.redo_action_state = "after";
  const auto reverse = root()->create_reverse_action(action);
  EXPECT_EQ(reverse->owner, root());
  EXPECT_EQ(reverse->action_type, "tolvi_action");
  EXPECT_EQ(reverse->action_description, "Rename");
  EXPECT_EQ(reverse->undo_action_state, "after");
  EXPECT_EQ(reverse->redo_action_state, "before");
  EXPECT_EQ(root()->get_type_id(), "UI");
}

}  // namespace
}  // namespace ulra::tolvi::test
