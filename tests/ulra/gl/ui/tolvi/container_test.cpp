#include <gtest/gtest.h>

#include <algorithm>

#include "tolvi_fixture.h"

namespace ulra::tolvi::test {
namespace {

using container_test = tolvi_test;

bool indexed(const container& c, const item* it) {
  return std::any_of(c.index().begin(), c.index().end(), [&](const auto& e) { return e.second == it; });
}

TEST_F(container_test, a_filled_container_is_indexed_by_every_ancestor) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  auto* middle = new test_container("middle", 2);
  top->add_item(middle);

  auto* branch = new test_container("branch", 3);  // filled before it is added
  auto* leaf = new test_item("leaf", 4);
  branch->add_item(leaf);
  middle->add_item(branch);

  EXPECT_EQ(top->find_item(4), leaf);
  EXPECT_EQ(middle->find_item(4), leaf);
  EXPECT_EQ(top->find_item(3), branch);
  EXPECT_EQ(top->find_item(4, 21), nullptr);  // wrong type
  EXPECT_EQ(top->index().size(), 3u);
}

TEST_F(container_test, a_child_removed_without_destroying_leaves_every_index) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  auto* middle = new test_container("middle", 2);
  top->add_item(middle);
  auto* branch = new test_container("branch", 3);
  middle->add_item(branch);
  auto* leaf = new test_item("leaf", 4);
  branch->add_item(leaf);

  middle->remove_item(branch, false);
  EXPECT_EQ(branch->get_parent(), nullptr);
  EXPECT_FALSE(indexed(*top, leaf));
  EXPECT_FALSE(indexed(*middle, branch));
  EXPECT_EQ(branch->find_item(4), leaf);  // its own subtree is intact

  auto* other = new test_container("other", 5);
  root()->add_container(other);
  other->add_item(branch);
  EXPECT_EQ(other->find_item(4), leaf);
  EXPECT_EQ(top->find_item(4), nullptr);
}

TEST_F(container_test, moving_a_child_between_parents_reindexes_it) {
  auto* a = new test_container("a", 1);
  auto* b = new test_container("b", 2);
  root()->add_container(a);
  root()->add_container(b);
  auto* leaf = new test_item("leaf", 4);
  a->add_item(leaf);
  b->add_item(leaf);  // set_parent takes it out of a first
  EXPECT_EQ(a->get_item_count(), 0);
  EXPECT_FALSE(indexed(*a, leaf));
  EXPECT_EQ(b->find_item(4), leaf);
}

TEST_F(container_test, find_items_returns_the_container_itself_whatever_the_type) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  auto* first = new test_item("first", 1, 21);
  auto* second = new test_item("second", 1, 2);
  top->add_item(first);
  top->add_item(second);
  const std::vector<item*> labels = top->find_items(1, 21);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0], top);
  EXPECT_EQ(labels[1], first);
  EXPECT_EQ(top->find_items(1, 0).size(), 3u);
  EXPECT_TRUE(top->find_items(invalid_id).empty());
  EXPECT_NE(top->find_item(1, 2), nullptr);
}

TEST_F(container_test, items_with_only_a_string_id_are_found_by_it) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  auto* named = new test_container("named", invalid_id);
  named->set_str_id("File browser", false, true);
  top->add_item(named);
  EXPECT_EQ(top->find_item(invalid_id, "File browser"), named);
  EXPECT_EQ(top->find_item(invalid_id, ""), nullptr);
  EXPECT_EQ(top->find_item(invalid_id), nullptr);
}

TEST_F(container_test, a_null_item_is_reported_and_ignored) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  ulra::test::report_capture capture;
  top->add_item(nullptr);
  top->insert_item(0, nullptr);
  EXPECT_EQ(capture.expressions(), (std::vector<std::string>{"item != 0", "item != 0"}));
  EXPECT_EQ(top->get_item_count(), 0);
}

TEST_F(container_test, a_container_cannot_be_added_into_its_own_subtree) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  auto* child = new test_container("child", 2);
  top->add_item(child);
  ulra::test::report_capture capture;
  child->add_item(child);
  auto* loose = new test_container("loose", 3);
  loose->add_item(new test_item("x", 4));
  loose->add_item(loose);
  EXPECT_EQ(capture.asserts().size(), 2u);
  EXPECT_EQ(child->get_item_count(), 0);
  EXPECT_EQ(child->get_parent(), top);
  delete loose;
}

TEST_F(container_test, removal_operations_keep_the_order_and_clip_ranges) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  for (int i = 0; i < 6; ++i) top->add_item(new test_item("x", 10 + i));
  top->remove_item_at(99, true);  // out of range: nothing
  top->remove_item_at(0, true);   // 11..15 left
  top->remove_items_at({0, 2, 99}, true);  // 12, 14, 15 left
  ASSERT_EQ(top->get_item_count(), 3);
  EXPECT_EQ(top->get_item(0)->get_id(), 12);
  EXPECT_EQ(top->get_item(1)->get_id(), 14);
  EXPECT_EQ(top->get_item(2)->get_id(), 15);
  top->remove_item_range(1, 50);
  ASSERT_EQ(top->get_item_count(), 1);
  top->remove_item_range(-1, 1);
  EXPECT_EQ(top->get_item_count(), 1);
  EXPECT_EQ(top->get_item(5), nullptr);
  top->clear();
  EXPECT_EQ(top->get_item_count(), 0);
  EXPECT_TRUE(top->index().empty());
}

TEST_F(container_test, pick_finds_the_topmost_child_with_the_far_edges_inside) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  top->set_size(200, 100);
  const auto placed = [](auto* it, ivec2 position, ivec2 size) {
    it->set_position(position);
    it->set_size(size);
    return it;
  };
  auto* below = placed(new test_item("below", 2), {10, 10}, {50, 20});
  auto* above = placed(new test_item("above", 3), {30, 10}, {50, 20});
  auto* inner = placed(new test_container("inner", 4), {100, 50}, {50, 40});
  auto* deep = placed(new test_item("deep", 5), {0, 0}, {20, 20});
  inner->add_item(deep);
  top->add_item(below);
  top->add_item(above);
  top->add_item(inner);

  EXPECT_EQ(top->pick({40, 15}), above);  // both cover it: the later one wins
  EXPECT_EQ(top->pick({15, 15}), below);
  EXPECT_EQ(top->pick({105, 55}), deep);
  EXPECT_EQ(top->pick({140, 80}), inner);
  // The far edges pass the bounds test, but only the grip (bounds
  // inclusive) answers there; the container's own area excludes them.
  EXPECT_EQ(top->pick({200, 100}), nullptr);
  top->set_resizable(true);
  EXPECT_EQ(top->pick({200, 100}), top);
  EXPECT_EQ(top->pick({201, 100}), nullptr);
  top->set_resizable(false);
  EXPECT_EQ(top->pick({105, 55}, {.containers_only = true, .recursive = false}), top);
  EXPECT_EQ(top->pick({105, 55}, {.containers_only = true, .recursive = true}), inner);

  above->set_visible(false);
  EXPECT_EQ(top->pick({40, 15}), below);
  above->set_accepts_focus(false);
  above->set_visible(true);
  EXPECT_EQ(top->pick({70, 15}, {.focus_targets_only = true}), top);

  top->set_title_bar_visible(true);  // title bar 16 high
  EXPECT_EQ(top->pick({15, 12}), top);
  top->set_enabled(false);
  EXPECT_EQ(top->pick({15, 15}), nullptr);
}

TEST_F(container_test, hiding_restarts_the_fade_in) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  top->set_opacity(1.0f);
  top->hide();
  EXPECT_EQ(top->get_opacity(), 0.0f);
  EXPECT_FALSE(top->is_visible());
  clock.advance_ms(250);
  top->show();
  EXPECT_TRUE(top->is_visible());
  EXPECT_EQ(top->get_opacity(), 0.0f);
  EXPECT_EQ(top->get_visibility_time(), 1250u);
}

TEST_F(container_test, collapsed_containers_measure_as_their_title_bar) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  top->set_size(200, 100);
  top->collapse();
  EXPECT_TRUE(top->is_collapsed());
  EXPECT_EQ(top->get_size(), (ivec2{200, 16}));  // the title bar spans the container
  top->set_minimizable(false);  // opens a collapsed container again
  EXPECT_FALSE(top->is_collapsed());
  EXPECT_EQ(top->get_size(), (ivec2{200, 100}));
}

TEST_F(container_test, unfold_hides_and_shows_only_its_own_items) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  auto* a = new test_item("a", 2);
  top->add_item(a);
  test_item stranger("s", 3);
  top->set_unfold_items(true, {a, &stranger, nullptr});
  top->toggle_unfold();
  EXPECT_TRUE(top->is_folded());
  EXPECT_FALSE(a->is_visible());
  EXPECT_TRUE(stranger.is_visible());
  top->toggle_unfold();
  EXPECT_TRUE(a->is_visible());
  top->remove_item(a, true);  // a deleted item leaves the unfold list too
  top->toggle_unfold();
  EXPECT_FALSE(top->is_folded());
}

TEST_F(container_test, resize_grip_corners) {
  auto* top = new test_container("top", 1);
  root()->add_container(top);
  top->set_size(100, 80);
  EXPECT_FALSE(top->is_on_resize_grip({100, 80}));
  top->set_resizable(true);
  struct row {
    std::int32_t corner;
    ivec2 inside, outside;
  };
  for (const row& r : {row{10, {84, 64}, {83, 64}}, row{8, {16, 80}, {17, 80}}, row{2, {0, 16}, {0, 17}},
                       row{4, {100, 0}, {83, 0}}}) {
    SCOPED_TRACE(r.corner);
    top->set_grip_corner(r.corner);
    EXPECT_TRUE(top->is_on_resize_grip(r.inside));
    EXPECT_FALSE(top->is_on_resize_grip(r.outside));
  }
  top->set_grip_corner(3);
  EXPECT_FALSE(top->is_on_resize_grip({100, 80}));
}

TEST_F(container_test, container_events_carry_label_and_size) {
  auto* top = new test_container("Mixer", 1);
  root()->add_container(top);
  top->set_size(300, 200);
  top->raise_container_event(event_kind::closed);
  const auto& q = root()->queued_events();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].event_type, 18);
  EXPECT_EQ(q[0].type, 9);
  EXPECT_EQ(q[0].id, 1);
  EXPECT_EQ(q[0].s_value, "Mixer");
  EXPECT_EQ(q[0].a_data, 300.0);
  EXPECT_EQ(q[0].b_data, 200.0);
}

}  // namespace
}  // namespace ulra::tolvi::test
