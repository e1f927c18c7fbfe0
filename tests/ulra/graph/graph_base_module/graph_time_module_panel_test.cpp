// The time module in the module editor: the operator plays its clock from
// the panel, and the shown time follows playback while it runs.

#include <gtest/gtest.h>

#include <memory>

#include "ulra/gl/ui/tolvi/tolvi_fixture.h"
#include "ulra/graph/graph_base_module/graph_time_module.h"
#include "ulra/graph/graph_interface.h"

namespace ulra::graph {
namespace {

class graph_time_module_panel_test : public tolvi::test::tolvi_test {
 protected:
  static constexpr std::int32_t offset = graph_interface::parameter_id_offset;

  void SetUp() override {
    tolvi::test::tolvi_test::SetUp();
    graph* g = graphs_.add_graph(std::make_unique<graph>(1));
    module_ = static_cast<graph_time_module*>(g->add_module(std::make_unique<graph_time_module>(4)));
    editor_ = std::make_unique<graph_interface>(graphs_, 0);
    editor_->select_module(module_);
  }
  void TearDown() override {
    editor_.reset();
    tolvi::test::tolvi_test::TearDown();
  }
  std::string shown_time() {
    tolvi::item* field = root()->get_item(offset + graph_time_module::time_parameter_id, 21);
    return field != nullptr ? field->get_label() : "(no field)";
  }
  // The play or pause button of the time, pressed in the panel.
  bool press_play_pause() {
    tolvi::event e(2, offset + graph_time_module::time_parameter_id + 1);
    e.string_id = "1 4";
    return editor_->on_event(e);
  }

  graph_manager graphs_;
  graph_time_module* module_ = nullptr;
  std::unique_ptr<graph_interface> editor_;
};

TEST_F(graph_time_module_panel_test, the_shown_time_follows_the_clock_while_it_plays) {
  EXPECT_EQ(shown_time(), "00:00:00:00");
  clock.advance_ns(5'000'000'000);
  editor_->update_module_panel();
  EXPECT_EQ(shown_time(), "00:00:00:00");  // paused

  ASSERT_TRUE(press_play_pause());
  EXPECT_TRUE(module_->time_parameter().clock.is_running());
  clock.advance_ns(2'000'000'000);
  editor_->update_module_panel();
  EXPECT_EQ(shown_time(), "00:00:02:00");
  clock.advance_ns(1'000'000'000);
  editor_->update_module_panel();
  EXPECT_EQ(shown_time(), "00:00:03:00");

  ASSERT_TRUE(press_play_pause());
  EXPECT_FALSE(module_->time_parameter().clock.is_running());
  clock.advance_ns(1'000'000'000);
  editor_->update_module_panel();
  EXPECT_EQ(shown_time(), "00:00:03:00");
}

}  // namespace
}  // namespace ulra::graph
