// The operator edits a module's parameters in its panel with real X input
// (xdotool drives the private display's pointer): the module's change
// handler hears of each edit with the right component, and the parameter
// holds what the editor shows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph_test_module.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/gl/ui/tolvi/x_input.h"
#include "ulra/graph/graph_interface.h"
#include "ulra/system/system_tools.h"

namespace ulra::graph::test {
namespace {

using demo::demo_module;
using tolvi::event;

class graph_interface_gl_test : public tolvi::test::x_window_test {
 protected:
  static constexpr std::int32_t base = 100000;
  static constexpr std::int32_t offset = base + 22001;

  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("module panel", 600, 900));
    root()->modifier_keys = &system::get_modifier_keys;
    graph* g = graphs_.add_graph(std::make_unique<graph>(3));
    module_ = static_cast<demo_module*>(g->add_module(std::make_unique<demo_module>(5)));
    editor_ = std::make_unique<graph_interface>(graphs_, base);
    editor_->select_module(module_);
    editor_->get_module_panel()->set_position(0, 0);
    root()->set_event_callback([this](const event& e) {
      events_.push_back(e);
      editor_->on_event(e);
    });
    ASSERT_TRUE(tolvi::test::show_and_focus(*window_));
  }
  void TearDown() override {
    tolvi::test::xdotool({"mouseup", "1"});
    editor_.reset();
    x_window_test::TearDown();
  }

  tolvi::item* editor_item(std::int32_t component, std::int32_t type) {
    return root()->get_item(offset + component, type);
  }
  bool move_to(const tolvi::item& it, int dx = 0) {
    const tolvi::ivec2 at = it.get_absolute_position();
    return tolvi::test::xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(at.x + it.get_width() / 2 + dx),
                                 std::to_string(at.y + it.get_height() / 2)});
  }
  bool click(const tolvi::item& it) { return move_to(it) && tolvi::test::xdotool({"click", "1"}); }
  bool changed(std::int32_t component) const {
    for (std::int32_t c : module_->changes)
      if (c == component) return true;
    return false;
  }

  graph_manager graphs_;
  demo_module* module_ = nullptr;
  std::unique_ptr<graph_interface> editor_;
  std::vector<event> events_;
};

TEST_F(graph_interface_gl_test, dragging_clicking_and_picking_in_the_panel_edit_the_module) {
  using tolvi::test::pump_until;
  using tolvi::test::xdotool;

  // Drag the x slider of "Position" to the right.
  auto* x_slider = static_cast<tolvi::slider*>(editor_item(demo_module::float3_id, 4));
  ASSERT_NE(x_slider, nullptr);
  const double x_before = x_slider->value();
  ASSERT_TRUE(move_to(*x_slider));
  pump_until([] { return false; }, std::chrono::milliseconds(30));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  pump_until([] { return false; }, std::chrono::milliseconds(50));
  ASSERT_TRUE(move_to(*x_slider, 40));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(pump_until([&] {
    for (const event& e : events_)
      if (e.need_remote_update) return true;
    return false;
  }));
  EXPECT_GT(x_slider->value(), x_before);
  EXPECT_EQ(module_->float3()->value[0], static_cast<float>(x_slider->value()));
  EXPECT_TRUE(changed(demo_module::float3_id));

  // Click the "Enabled" toggle.
  auto* toggle = static_cast<tolvi::toggle*>(editor_item(demo_module::bool_id, 3));
  ASSERT_NE(toggle, nullptr);
  ASSERT_TRUE(click(*toggle));
  ASSERT_TRUE(pump_until([&] { return changed(demo_module::bool_id); }));
  EXPECT_TRUE(toggle->get_state());
  EXPECT_TRUE(module_->flag()->value);

  // Pick "On" in the "Mode" combo.
  auto* mode = static_cast<tolvi::combo*>(editor_item(demo_module::selection_id, 12));
  ASSERT_NE(mode, nullptr);
  ASSERT_TRUE(click(*mode));
  ASSERT_TRUE(pump_until([&] { return mode->drop_down() != nullptr; }));
  tolvi::item* on = mode->drop_down()->item_at(1);
  ASSERT_NE(on, nullptr);
  ASSERT_TRUE(click(*on));
  ASSERT_TRUE(pump_until([&] { return changed(demo_module::selection_id); }));
  EXPECT_EQ(module_->selection()->value, 1);
  EXPECT_EQ(module_->selection()->selected_name, "On");

  // Every edit reached the module exactly where the editor sent it.
  for (std::int32_t c : module_->changes)
    EXPECT_TRUE(c == demo_module::float3_id || c == demo_module::bool_id || c == demo_module::selection_id) << c;
}

}  // namespace
}  // namespace ulra::graph::test
