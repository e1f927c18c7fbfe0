// A combo box driven through real X input: xdotool clicks it open, types
// into its search field and chooses a row; the GL window hands the input to
// the root, which routes it to the combo, its list and its field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/wait.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"

namespace ulra::tolvi::test {
namespace {

// A bare 400 x 300 window at the screen's corner with a panel holding one
// combo box at (20, 20), 150 x 20.
class combo_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi combo", 400, 300));
    auto* panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(400, 300);
    combo_ = new combo("Blend mode", 7);
    for (const char* text : {"Texture", "context", "Blend", "Add"}) combo_->add_entry(text, combo_->size() * 10);
    combo_->set_auto_size(false);
    combo_->set_placement(0);
    panel->add_item(combo_);
    combo_->set_position(20, 20);
    combo_->set_size(150, 20);
    root()->push_container(panel);
    panel->set_position(0, 0);
    root()->set_event_callback([this](const event& e) { received_.push_back(e); });
    ASSERT_TRUE(show_and_focus(*window_));
  }

  bool click_at(int x, int y) {
    return xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(x), std::to_string(y)}) &&
           xdotool({"click", "1"});
  }
  std::vector<std::string> row_texts() const {
    std::vector<std::string> texts;
    for (const combo_entry& e : combo_->get_filtered_entries()) texts.push_back(e.text);
    return texts;
  }


  combo* combo_ = nullptr;
  std::vector<event> received_;
};

TEST_F(combo_gl_test, typing_filters_the_rows_and_a_click_reports_the_chosen_entry) {
  ASSERT_TRUE(click_at(60, 30));
  ASSERT_TRUE(pump_until([&] { return combo_->drop_down() != nullptr; }));
  EXPECT_FALSE(combo_->opens_upward());
  EXPECT_EQ(combo_->drop_down()->get_row_count(), 4);

  ASSERT_TRUE(xdotool({"type", "--delay", "30", "tex"}));
  ASSERT_TRUE(pump_until([&] { return combo_->get_search_text() == "tex"; }));
  EXPECT_EQ(row_texts(), (std::vector<std::string>{"Texture", "context"}));
  EXPECT_EQ(combo_->drop_down()->get_row_count(), 2);
  EXPECT_TRUE(received_.empty());

  // The second row lies below the search field (the field has the combo's
  // height) and the first row.
  item* second = combo_->drop_down()->item_at(1);
  ASSERT_NE(second, nullptr);
  const ivec2 at = second->get_absolute_position();
  ASSERT_TRUE(click_at(at.x + 10, at.y + second->get_height() / 2));
  ASSERT_TRUE(pump_until([&] { return !received_.empty(); }));
  EXPECT_EQ(combo_->drop_down(), nullptr);
  EXPECT_EQ(combo_->selected_text(), "context");
  EXPECT_EQ(combo_->get_label(), "context");
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].type, 12);
  EXPECT_EQ(received_[0].event_type, 13);
  EXPECT_EQ(received_[0].id, 7);
  EXPECT_EQ(received_[0].i_value, 10);
  EXPECT_EQ(received_[0].s_value, "context");
  EXPECT_EQ(received_[0].a_data, 1.0);
}

TEST_F(combo_gl_test, escape_dismisses_and_brings_back_the_entry_chosen_at_opening) {
  ASSERT_TRUE(click_at(60, 30));
  ASSERT_TRUE(pump_until([&] { return combo_->drop_down() != nullptr; }));
  ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Down"}));
  ASSERT_TRUE(pump_until([&] { return combo_->selected_index() == 1; }));
  ASSERT_EQ(received_.size(), 1u);  // arrows apply each entry at once
  ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Escape"}));
  ASSERT_TRUE(pump_until([&] { return combo_->drop_down() == nullptr; }));
  EXPECT_EQ(combo_->selected_index(), 0);
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(received_[1].a_data, 0.0);
}

}  // namespace
}  // namespace ulra::tolvi::test
