// Message boxes answered through real X input: xdotool drives the X
// server's keyboard and pointer, the GL window hands the input to the root,
// and the root routes it to the front box.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/wait.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"

namespace ulra::tolvi::test {
namespace {

// A bare 400 x 300 window at the screen's corner, routed into the root,
// with an empty panel behind the boxes.
class message_box_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi message box", 400, 300));
    auto* panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(400, 300);
    root()->push_container(panel);
    panel->set_position(0, 0);
    root()->set_event_callback([this](const event& e) { received_.push_back(e); });
    ASSERT_TRUE(show_and_focus(*window_));
  }

  static event answer_event(std::int32_t id) {
    event e;
    e.event_type = 0;
    e.id = id;
    return e;
  }

  message_box* show_question() {
    auto* box = new message_box("Question", "Replace the file?", 60, {40, 40}, true,
                                {"OK", 1, answer_event(601), 13}, {"Cancel", 0, answer_event(602), 27});
    root()->show_message_box(box);
    return box;
  }


  std::vector<event> received_;
};

TEST_F(message_box_gl_test, enter_and_escape_answer_the_front_box) {
  struct key_case {
    const char* key;
    std::int32_t answer_id;
    std::int32_t value;
  };
  for (const key_case k : {key_case{"Return", 601, 1}, key_case{"Escape", 602, 0}}) {
    received_.clear();
    message_box* box = show_question();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", k.key}));
    ASSERT_TRUE(pump_until([&] { return received_.size() >= 2; })) << k.key;
    EXPECT_EQ(received_[0].id, k.answer_id);
    EXPECT_EQ(received_[1].type, 20);
    EXPECT_EQ(received_[1].id, 60);
    EXPECT_EQ(received_[1].i_value, k.value);
    EXPECT_FALSE(box->awaits_answer());
    root()->remove_answered_message_boxes();
    EXPECT_TRUE(root()->get_message_boxes().empty());
    EXPECT_FALSE(root()->is_modal());
  }
}

TEST_F(message_box_gl_test, a_click_on_a_button_answers_with_its_value) {
  message_box* box = show_question();
  box->update_layout();
  // The row of buttons is the box's last child: "OK", then "Cancel".
  auto* row = dynamic_cast<container*>(box->get_item(box->get_item_count() - 1));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->get_item_count(), 2);
  EXPECT_EQ(row->get_item(0)->get_label(), "OK");
  item* cancel = row->get_item(1);
  EXPECT_EQ(cancel->get_label(), "Cancel");
  const ivec2 at = cancel->get_absolute_position();
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(at.x + cancel->get_width() / 2),
                       std::to_string(at.y + cancel->get_height() / 2)}));
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(pump_until([&] { return received_.size() >= 2; }));
  EXPECT_EQ(received_[0].id, 602);
  EXPECT_EQ(received_[1].type, 20);
  EXPECT_EQ(received_[1].i_value, 0);
  EXPECT_FALSE(box->awaits_answer());
  // The buttons' own clicks never reach the application.
  pump_until([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(received_.size(), 2u);
}

TEST_F(message_box_gl_test, a_held_key_answers_once) {
  show_question();
  ASSERT_TRUE(xdotool({"keydown", "--clearmodifiers", "Return"}));
  ASSERT_TRUE(pump_until([&] { return received_.size() >= 2; }));
  ASSERT_TRUE(xdotool({"keyup", "Return"}));
  pump_until([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(received_.size(), 2u);
}

}  // namespace
}  // namespace ulra::tolvi::test
