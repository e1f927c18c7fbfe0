// The module editor end to end without a display: a demo module with one
// parameter of every kind, its panel built by the parameter editors with the
// fixed id scheme, refreshed and rebuilt by the panel update, and editor or
// recorded events applied back to the module.

#include "ulra/graph/graph_interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graph_test_module.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::graph::test {
namespace {

using demo::demo_module;
using tolvi::event;

std::string as_text(const event& e) {
  std::ostringstream os;
  e.write_xml(os);
  return os.str();
}

class graph_interface_test : public tolvi::test::tolvi_test {
 protected:
  static constexpr std::int32_t base = 100000;
  static constexpr std::int32_t offset = base + 22001;

  void SetUp() override {
    tolvi::test::tolvi_test::SetUp();
    graph* g = graphs_.add_graph(std::make_unique<graph>(3));
    module_ = static_cast<demo_module*>(g->add_module(std::make_unique<demo_module>(5)));
    editor_ = std::make_unique<graph_interface>(graphs_, base);
    editor_->select_module(module_);
  }
  void TearDown() override {
    editor_.reset();
    tolvi::test::tolvi_test::TearDown();
  }

  tolvi::item* editor_item(std::int32_t component, std::int32_t type = 0) {
    return root()->get_item(offset + component, type);
  }
  // An editor event of the kind an item of `type` raises at the component.
  event editor_event(std::int32_t type, std::int32_t component) const {
    event e(type, offset + component);
    e.string_id = "3 5";
    return e;
  }

  graph_manager graphs_;
  demo_module* module_ = nullptr;
  std::unique_ptr<graph_interface> editor_;
};

TEST_F(graph_interface_test, the_panel_holds_one_row_per_parameter_with_the_fixed_id_scheme) {
  tolvi::widget* panel = editor_->get_module_panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->get_id(), base + 22000);
  EXPECT_EQ(panel->get_item_count(), static_cast<std::int32_t>(module_->get_auto_parameters().size()));
  struct editor_case {
    std::int32_t component;
    std::int32_t type;
  };
  const editor_case cases[] = {
      {demo_module::bool_id, 3},           {demo_module::button_id, 2},      {demo_module::int_id, 21},
      {demo_module::float_id, 4},          {demo_module::float2_id + 1, 4}, {demo_module::float3_id + 2, 4},
      {demo_module::float4_id + 3, 4},     {demo_module::selection_id, 12}, {demo_module::text_id, 21},
      {demo_module::time_id, 21},          {demo_module::time_id + 1, 2},   {demo_module::time_id + 2, 4},
      {demo_module::colour_id + 1, 4},     {demo_module::colour_id + 3, 2}, {demo_module::float_interp_id, 12},
      {demo_module::float_interp_id + 2, 4}, {demo_module::float3_interp_id + 4, 4},
      {demo_module::colour_interp_id + 5, 2}, {demo_module::condition_id + 1, 12},
      {demo_module::condition_id + 2, 4},  {demo_module::media_id, 2},
  };
  for (const auto& c : cases) {
    tolvi::item* it = editor_item(c.component);
    ASSERT_NE(it, nullptr) << c.component;
    EXPECT_EQ(it->get_type(), c.type) << c.component;
    // Every editor names its module, so its events find the way back.
    EXPECT_EQ(it->get_str_id(), "3 5") << c.component;
  }
  // A float interpolation without death value has no editor at + 3.
  EXPECT_EQ(editor_item(demo_module::float_interp_id + 3), nullptr);
}

TEST_F(graph_interface_test, a_value_the_module_changes_shows_after_the_update_and_every_state_is_cleared) {
  auto* gain = module_->get_auto_parameter_float(demo_module::float_id);
  gain->value = 0.75f;
  gain->ui_state = auto_parameter::ui_state_refresh;
  // A linked component shows what its link put there; an unlinked one waits
  // for its parameter to ask.
  auto* position = module_->float3();
  position->value = {4.0f, 5.0f, 6.0f};
  module_->add_input_slots(module_->build_parameter_slots(*position));
  for (auto& slot : module_->get_input_slots())
    slot.linked = slot.id == graph_module::slot_id_base + demo_module::float3_id + 1;
  auto* mode = module_->selection();
  mode->items.push_back({7, "Seven"});
  mode->ui_state = auto_parameter::ui_state_refresh;

  const tolvi::item* row_before = editor_item(demo_module::float_id)->get_parent();
  editor_->update_module_panel();

  EXPECT_EQ(static_cast<tolvi::slider*>(editor_item(demo_module::float_id, 4))->value(), 0.75f);
  EXPECT_EQ(editor_item(demo_module::float_id)->get_parent(), row_before);  // refreshed, not rebuilt
  EXPECT_EQ(static_cast<tolvi::slider*>(editor_item(demo_module::float3_id + 1, 4))->value(), 5.0f);
  EXPECT_NE(static_cast<tolvi::slider*>(editor_item(demo_module::float3_id + 2, 4))->value(), 6.0f);
  EXPECT_EQ(static_cast<tolvi::combo*>(editor_item(demo_module::selection_id, 12))->size(), 3);
  for (const auto& p : module_->get_auto_parameters()) EXPECT_EQ(p->ui_state, 0) << p->name;
}

TEST_F(graph_interface_test, a_rebuild_request_rebuilds_the_whole_panel) {
  auto* interp = module_->float_interpolation();
  ASSERT_EQ(editor_item(demo_module::float_interp_id + 3), nullptr);
  interp->interpolator.interpolation = interpolators::interpolation_kind::random;
  interp->ui_state = auto_parameter::ui_state_rebuild;
  editor_->update_module_panel();
  const tolvi::item* death = editor_item(demo_module::float_interp_id + 3, 4);
  ASSERT_NE(death, nullptr);
  EXPECT_EQ(death->get_label(), "Rand Max");
  EXPECT_EQ(editor_->get_module_panel()->get_item_count(),
            static_cast<std::int32_t>(module_->get_auto_parameters().size()));
  EXPECT_EQ(interp->ui_state, 0);
}

TEST_F(graph_interface_test, editor_events_reach_their_parameter_and_the_module_change_handler) {
  struct event_case {
    const char* name;
    event e;
    std::function<bool()> holds;
  };
  event slider = editor_event(4, demo_module::float3_id + 2);
  slider.d_value = 0.5;
  event toggle = editor_event(3, demo_module::bool_id);
  toggle.b_value = true;
  event pick = editor_event(12, demo_module::selection_id);
  pick.i_value = 1;
  pick.s_value = "On";
  event typed = editor_event(21, demo_module::int_id);
  typed.s_value = "-12";
  const event_case cases[] = {
      {"slider", slider, [&] { return module_->float3()->value[2] == 0.5f; }},
      {"toggle", toggle, [&] { return module_->flag()->value; }},
      {"combo", pick, [&] { return module_->selection()->value == 1 && module_->selection()->selected_name == "On"; }},
      {"label", typed, [&] { return module_->integer()->value == -12; }},
  };
  for (const auto& c : cases) {
    module_->changes.clear();
    EXPECT_TRUE(editor_->on_event(c.e)) << c.name;
    EXPECT_TRUE(c.holds()) << c.name;
    EXPECT_EQ(module_->changes, std::vector<std::int32_t>{c.e.id - offset}) << c.name;
  }

  // Events that address no parameter of a module change nothing.
  event other_module = slider;
  other_module.string_id = "3 6";
  event other_graph = slider;
  other_graph.string_id = "4 5";
  event no_string_id = slider;
  no_string_id.string_id.clear();
  event outside = editor_event(4, 5000);
  event below = editor_event(4, -1);
  event gap = editor_event(4, demo_module::media_id + 4);
  module_->changes.clear();
  for (const event& e : {other_module, other_graph, no_string_id, outside, below, gap})
    EXPECT_FALSE(editor_->on_event(e)) << e.id << " " << e.string_id;
  EXPECT_TRUE(module_->changes.empty());
}

TEST_F(graph_interface_test, a_structure_change_rebuilds_the_panel_at_the_next_update) {
  module_->structure_changing_component = demo_module::button_id;
  const tolvi::item* row_before = editor_item(demo_module::float_id)->get_parent();
  ASSERT_TRUE(editor_->on_event(editor_event(2, demo_module::button_id)));
  EXPECT_FALSE(module_->structure_changed_);
  // The editor that raised the event may still be on the stack: its row
  // stays until the panel's update.
  EXPECT_EQ(editor_item(demo_module::float_id)->get_parent(), row_before);
  EXPECT_EQ(editor_item(demo_module::extra_id), nullptr);
  editor_->update_module_panel();
  ASSERT_NE(editor_item(demo_module::extra_id), nullptr);
  EXPECT_EQ(editor_->get_module_panel()->get_item_count(),
            static_cast<std::int32_t>(module_->get_auto_parameters().size()));
  EXPECT_EQ(module_->changes, std::vector<std::int32_t>{demo_module::button_id});
}

TEST_F(graph_interface_test, event_data_is_filled_only_for_a_module_parameter) {
  module_->float3()->value = {1.5f, 2.5f, 3.5f};
  event e = editor_event(4, demo_module::float3_id + 1);
  ASSERT_TRUE(editor_->try_fill_event_data(e));
  EXPECT_EQ(e.d_value, 2.5);
  event direct = editor_event(4, 0);
  ASSERT_TRUE(editor_->fill_event_data(demo_module::float3_id + 2, direct));
  EXPECT_EQ(direct.d_value, 3.5);

  struct refused_case {
    const char* name;
    std::int32_t id;
    std::string string_id;
  };
  const refused_case cases[] = {
      {"empty string id", offset + demo_module::float_id, ""},
      {"unknown graph", offset + demo_module::float_id, "9 5"},
      {"unknown module", offset + demo_module::float_id, "3 9"},
      {"not two numbers", offset + demo_module::float_id, "three five"},
      {"no parameter at the component", offset + demo_module::media_id + 4, "3 5"},
      {"below the editor range", offset - 1, "3 5"},
      {"beyond the editor range", offset + 5000, "3 5"},
  };
  for (const auto& c : cases) {
    event refused(4, c.id);
    refused.string_id = c.string_id;
    refused.d_value = -7.0;
    const std::string before = as_text(refused);
    EXPECT_FALSE(editor_->try_fill_event_data(refused)) << c.name;
    EXPECT_EQ(as_text(refused), before) << c.name;
  }
}

TEST_F(graph_interface_test, a_recorded_event_replayed_through_the_editor_sets_the_recorded_value) {
  module_->float3()->value = {1.5f, 2.5f, 3.5f};
  module_->integer()->value = 42;
  module_->selection()->value = 1;
  module_->selection()->selected_name = "On";
  module_->text()->text = "two\nlines";
  const std::int32_t components[] = {demo_module::float3_id + 1, demo_module::int_id, demo_module::selection_id,
                                     demo_module::text_id};
  std::vector<std::string> recordings;
  for (std::int32_t component : components) {
    event e = editor_event(0, component);
    ASSERT_TRUE(editor_->try_fill_event_data(e)) << component;
    recordings.push_back(as_text(e));
  }
  const std::string saved = [&] {
    std::ostringstream os;
    module_->write_parameters(os);
    return os.str();
  }();

  module_->float3()->value = {0, 0, 0};
  module_->integer()->value = 0;
  module_->selection()->value = 0;
  module_->selection()->selected_name = "Off";
  module_->text()->text.clear();
  for (const std::string& text : recordings) {
    std::istringstream is(text);
    event replayed;
    replayed.read_xml(is);
    EXPECT_TRUE(editor_->on_event(replayed)) << text;
  }
  EXPECT_EQ(module_->float3()->value[1], 2.5f);
  EXPECT_EQ(module_->integer()->value, 42);
  EXPECT_EQ(module_->selection()->value, 1);
  EXPECT_EQ(module_->selection()->selected_name, "On");
  EXPECT_EQ(module_->text()->text, "two\nlines");
  // The replayed values are those the module saved.
  std::ostringstream now;
  module_->float3()->value[0] = 1.5f;
  module_->float3()->value[2] = 3.5f;
  module_->write_parameters(now);
  EXPECT_TRUE(now.str() == saved);
}

}  // namespace
}  // namespace ulra::graph::test
