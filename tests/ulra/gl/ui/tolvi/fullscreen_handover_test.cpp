// Native dialogs over a full-screen window: the event that asks for one is
// held until the update that left full screen is over, then dispatched
// again, and full screen comes back after it ran.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/fullscreen_handover.h"

namespace ulra::tolvi::test {
namespace {

// The hand-over's state is process-wide: every case starts and ends in
// full screen with no switch pending.
void reset_fullscreen() {
  ::testing::internal::CaptureStdout();
  restore_fullscreen();
  end_fullscreen_switch();
  ::testing::internal::GetCapturedStdout();
}

class fullscreen_handover_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    reset_fullscreen();
    // A handler that opens a dialog, as the product's handlers do: held
    // while full screen is on, the dialog otherwise.
    root()->set_event_callback([this](const event& e) {
      if (root()->post_event_windowed(e)) {
        log.push_back("held " + std::to_string(e.id));
        return;
      }
      log.push_back("dialog " + std::to_string(e.id));
      if (leave_again) leave_fullscreen();
    });
  }
  void TearDown() override {
    reset_fullscreen();
    tolvi_test::TearDown();
  }

  std::vector<std::string> log;
  bool leave_again = false;
};

TEST_F(fullscreen_handover_test, a_dialog_event_waits_for_the_next_update_and_full_screen_comes_back_after_it) {
  ::testing::internal::CaptureStdout();
  root()->post_event(event(2, 5));
  root()->post_event(event(2, 6));  // a second handler in the same update
  root()->process_events();
  EXPECT_EQ(log, (std::vector<std::string>{"held 5", "dialog 6"}));
  EXPECT_FALSE(is_fullscreen());
  EXPECT_TRUE(is_fullscreen_switch_pending());
  ASSERT_EQ(root()->get_held_events().size(), 1u);
  // Not in the update that left full screen, however often events run.
  root()->process_events();
  root()->process_events();
  EXPECT_EQ(log.size(), 2u);
  end_fullscreen_switch();
  root()->process_events();
  EXPECT_EQ(log, (std::vector<std::string>{"held 5", "dialog 6", "dialog 5"}));
  EXPECT_TRUE(is_fullscreen());
  EXPECT_TRUE(root()->get_held_events().empty());
  const screen_rect r = get_saved_fullscreen_rect();
  const std::string rect = "Fullscreen - Rect : " + std::to_string(r.right) + " x " + std::to_string(r.bottom) + "\n";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            rect + "Fullscreen disabled \n" + rect + "Fullscreen restored \n");
}

TEST_F(fullscreen_handover_test, the_direct_operations_answer_whether_they_changed_anything) {
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(restore_fullscreen());  // already on
  EXPECT_TRUE(root()->post_event_windowed(event(2, 5)));
  EXPECT_FALSE(is_fullscreen());
  EXPECT_FALSE(leave_fullscreen());  // already off
  EXPECT_FALSE(root()->post_event_windowed(event(2, 6)));  // holds nothing
  EXPECT_EQ(root()->get_held_events().size(), 1u);
  // Restoring leaves the pending switch alone: the held event still waits.
  EXPECT_TRUE(restore_fullscreen());
  EXPECT_TRUE(is_fullscreen_switch_pending());
  root()->process_events();
  EXPECT_TRUE(log.empty());
  ::testing::internal::GetCapturedStdout();
}

TEST_F(fullscreen_handover_test, full_screen_comes_back_even_when_the_dialog_handler_leaves_it_again) {
  ::testing::internal::CaptureStdout();
  leave_again = true;
  root()->post_event(event(2, 5));
  root()->process_events();
  end_fullscreen_switch();
  root()->process_events();
  EXPECT_EQ(log, (std::vector<std::string>{"held 5", "dialog 5"}));
  EXPECT_TRUE(is_fullscreen());
  ::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace ulra::tolvi::test
