#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "ulra/gl/ui/tolvi/event.h"

namespace ulra::tolvi {
namespace {

TEST(tolvi_event, constructors_set_the_value_member_and_its_kind) {
  const event none;
  EXPECT_EQ(none.value_type, 0);
  EXPECT_EQ(none.event_type, -1);
  EXPECT_EQ(none.id, -1);
  EXPECT_EQ(none.a_data, -1.0);
  EXPECT_EQ(none.mouse_state, -1);

  const event plain(4, 17);
  EXPECT_EQ(plain.type, 4);
  EXPECT_EQ(plain.id, 17);
  EXPECT_EQ(plain.value_type, 1);
  EXPECT_EQ(plain.d_value, 0.0);

  const event integer(4, 17, 5);
  EXPECT_EQ(integer.value_type, 2);
  EXPECT_EQ(integer.i_value, 5);
  EXPECT_EQ(integer.d_value, 5.0);

  const event real(4, 17, 2.5);
  EXPECT_EQ(real.value_type, 1);
  EXPECT_EQ(real.d_value, 2.5);

  const event flag(3, 17, true);
  EXPECT_EQ(flag.value_type, 3);
  EXPECT_TRUE(flag.b_value);
  EXPECT_EQ(flag.i_value, 1);
  EXPECT_EQ(flag.d_value, 1.0);
}

event nested(const std::string& name) {
  event e(2, 1);
  e.event_name = name;
  e.undo_event = std::make_unique<event>(2, 2);
  e.undo_event->undo_event = std::make_unique<event>(2, 3);
  e.undo_event->undo_event->s_value = name + " deep";
  e.redo_event = std::make_unique<event>(2, 4);
  return e;
}

TEST(tolvi_event, copies_own_separate_trees) {
  event a = nested("a");
  event copy(a);
  ASSERT_TRUE(copy.undo_event && copy.undo_event->undo_event);
  EXPECT_NE(copy.undo_event.get(), a.undo_event.get());
  EXPECT_EQ(copy.undo_event->undo_event->s_value, "a deep");

  event b = nested("b");
  b = a;  // b's own tree goes first; it then holds its own copy
  a.undo_event->undo_event->s_value = "changed";
  a = event();  // destroying a's tree leaves b intact
  ASSERT_TRUE(b.undo_event && b.undo_event->undo_event);
  EXPECT_EQ(b.undo_event->undo_event->s_value, "a deep");
  EXPECT_EQ(b.redo_event->id, 4);
}

TEST(tolvi_event, assigning_a_record_its_own_sub_event_keeps_the_value) {
  event a = nested("a");
  a = *a.undo_event;  // the source lives inside the target's tree
  EXPECT_EQ(a.id, 2);
  ASSERT_TRUE(a.undo_event);
  EXPECT_EQ(a.undo_event->s_value, "a deep");
  EXPECT_FALSE(a.redo_event);
}

TEST(tolvi_event, moves_take_everything_and_never_throw) {
  static_assert(std::is_nothrow_move_constructible_v<event> && std::is_nothrow_move_assignable_v<event>);
  event a = nested("a long name that does not fit a short string buffer");
  a.l_value = {1, 2, 3};
  a.s_data = "data";
  const event* deep = a.undo_event->undo_event.get();
  event moved(std::move(a));
  EXPECT_EQ(moved.undo_event->undo_event.get(), deep);  // the tree is handed over, not copied
  EXPECT_EQ(moved.l_value, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_FALSE(a.undo_event);

  event target = nested("b");
  target = std::move(moved);
  EXPECT_EQ(target.event_name, "a long name that does not fit a short string buffer");
  EXPECT_EQ(target.s_data, "data");
  EXPECT_EQ(target.undo_event->undo_event.get(), deep);
  EXPECT_EQ(target.redo_event->id, 4);
}

// The source lies inside the target's tree: it must be read completely before
// the target's old tree (and with it the source) is freed.
TEST(tolvi_event, moving_a_sub_event_into_its_own_record_keeps_the_value) {
  event a = nested("a");
  a.undo_event->redo_event = std::make_unique<event>(2, 9);
  a.undo_event->s_data = "before";
  a = std::move(*a.undo_event);
  EXPECT_EQ(a.id, 2);
  EXPECT_EQ(a.s_data, "before");
  ASSERT_TRUE(a.undo_event && a.redo_event);
  EXPECT_EQ(a.undo_event->s_value, "a deep");
  EXPECT_EQ(a.redo_event->id, 9);

  event b = nested("b");
  b = std::move(*b.redo_event);
  EXPECT_EQ(b.id, 4);
  EXPECT_FALSE(b.undo_event);
  EXPECT_FALSE(b.redo_event);
}

TEST(tolvi_event, undoable_only_with_both_states) {
  event e(2, 1);
  EXPECT_FALSE(e.is_undoable());
  e.undo_event = std::make_unique<event>(2, 1);
  EXPECT_FALSE(e.is_undoable());
  const event carried(e);
  EXPECT_TRUE(carried.undo_event);
  EXPECT_FALSE(carried.is_undoable());
  e.redo_event = std::make_unique<event>(2, 1);
  EXPECT_TRUE(e.is_undoable());
}

}  // namespace
}  // namespace ulra::tolvi
