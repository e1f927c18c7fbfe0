#include <gtest/gtest.h>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"

namespace ulra::tolvi::test {
namespace {

using pop_up_test = tolvi_test;

// An item that counts the focus-loss notices it gets.
class focus_watcher : public test_item {
 public:
  using test_item::test_item;
  void on_focus_lost(item* next) override {
    ++notices;
    last = next;
    test_item::on_focus_lost(next);
  }
  int notices = 0;
  item* last = nullptr;
};

TEST_F(pop_up_test, a_pop_up_is_a_fixed_untitled_widget_without_id) {
  focus_watcher owner("owner", 1);
  pop_up_widget p(&owner);
  EXPECT_EQ(p.get_type(), 39);
  EXPECT_EQ(p.get_id(), invalid_id);
  EXPECT_EQ(p.get_label(), "");
  EXPECT_TRUE(p.is_visible());
  EXPECT_TRUE(p.is_fixed());
  EXPECT_FALSE(p.has_title_bar());
  EXPECT_EQ(p.get_position(), (ivec2{0, 0}));
  EXPECT_EQ(p.get_owner(), &owner);
}

TEST_F(pop_up_test, the_owner_learns_last_that_the_focus_moved) {
  focus_watcher owner("owner", 1);
  focus_watcher elsewhere("elsewhere", 2);
  pop_up_widget p(&owner);
  p.on_focus_lost(&elsewhere);
  EXPECT_EQ(owner.notices, 1);
  EXPECT_EQ(owner.last, &elsewhere);
  EXPECT_FALSE(p.has_focus());
}

TEST_F(pop_up_test, a_pop_up_without_owner_only_runs_its_own_reaction) {
  pop_up_widget p(nullptr);
  ulra::test::report_capture capture;
  p.on_focus_lost(nullptr);
  EXPECT_TRUE(capture.asserts().empty());
}

TEST_F(pop_up_test, pop_ups_owned_from_inside_each_other_notify_once_each) {
  pop_up_widget a(nullptr);
  auto* inside_a = new focus_watcher("inside a", 3);
  a.add_item(inside_a);
  pop_up_widget b(inside_a);
  auto* inside_b = new focus_watcher("inside b", 4);
  b.add_item(inside_b);
  a.set_owner(inside_b);  // a cycle: a -> inside b -> b -> inside a -> a

  b.on_focus_lost(nullptr);
  EXPECT_EQ(inside_a->notices, 1);
  EXPECT_EQ(inside_b->notices, 1);
}

TEST_F(pop_up_test, a_drop_down_keeps_open_when_its_own_search_box_takes_the_focus) {
  focus_watcher combo("combo", 1);
  pop_up_widget drop_down(&combo);
  auto* search = new focus_watcher("search", 2);
  drop_down.add_item(search);
  drop_down.set_hide_on_focus_loss(true);
  root()->set_pop_up(&drop_down);
  ASSERT_TRUE(drop_down.is_visible());

  drop_down.on_focus_lost(search);
  EXPECT_TRUE(drop_down.is_visible());
  EXPECT_TRUE(root()->queued_events().empty());
  EXPECT_EQ(combo.notices, 1);

  focus_watcher elsewhere("elsewhere", 3);
  drop_down.on_focus_lost(&elsewhere);
  EXPECT_FALSE(drop_down.is_visible());
  ASSERT_EQ(root()->queued_events().size(), 1u);
  EXPECT_EQ(root()->queued_events()[0].kind(), event_kind::cancelled);
  EXPECT_EQ(root()->queued_events()[0].type, 39);
  EXPECT_EQ(combo.notices, 2);
  root()->set_pop_up(nullptr);
}

TEST_F(pop_up_test, a_pop_up_stays_open_while_a_pop_up_opened_from_inside_it_has_the_focus) {
  focus_watcher combo_owner("owner of a", 1);
  pop_up_widget a(&combo_owner);
  auto* combo = new focus_watcher("combo in a", 2);
  a.add_item(combo);
  a.set_hide_on_focus_loss(true);
  a.show();
  pop_up_widget b(combo);  // b's drop-down, opened by the combo inside a
  auto* row = new focus_watcher("row of b", 3);
  b.add_item(row);
  root()->set_pop_up(&b);

  a.on_focus_lost(row);
  EXPECT_TRUE(a.is_visible());
  EXPECT_EQ(combo_owner.notices, 1);

  // A pop-up opened by something outside a does not keep it open.
  focus_watcher stranger("stranger", 4);
  b.set_owner(&stranger);
  a.on_focus_lost(row);
  EXPECT_FALSE(a.is_visible());
  root()->set_pop_up(nullptr);
}

TEST_F(pop_up_test, without_hide_on_focus_loss_it_stays_open_and_still_tells_parent_and_owner) {
  focus_watcher owner("owner", 1);
  auto* parent = new test_container("parent", 2);
  root()->add_container(parent);
  auto* p = new pop_up_widget(&owner);
  parent->add_item(p);
  focus_watcher elsewhere("elsewhere", 3);
  p->on_focus_lost(&elsewhere);
  EXPECT_TRUE(p->is_visible());
  EXPECT_EQ(owner.notices, 1);
  EXPECT_TRUE(root()->queued_events().empty());
}

}  // namespace
}  // namespace ulra::tolvi::test
