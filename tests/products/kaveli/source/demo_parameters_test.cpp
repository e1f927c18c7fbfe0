// The output window's parameter panel, driven by the events its editors
// raise (no display needed).

#include "demo_parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/colour.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/gl/ui/tolvi/item.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace kaveli {
namespace {

using namespace ulra;
using namespace ulra::tolvi;

class demo_parameters_test : public ulra::tolvi::test::tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_window_size(1280, 720);
    panel_ = std::make_unique<demo_parameters>(800, 8);
  }
  void TearDown() override {
    panel_.reset();
    tolvi_test::TearDown();
  }

  // An event as the editor of `component` raises it.
  static event editor_event(std::int32_t component, item_type type, event_kind kind) {
    event e;
    e.id = demo_parameters::id_offset + component;
    e.type = static_cast<std::int32_t>(type);
    e.set_kind(kind);
    return e;
  }
  slider* brightness_slider() const {
    return static_cast<slider*>(panel_->panel()->find_item(demo_parameters::id_offset + demo_parameters::brightness,
                                                           static_cast<std::int32_t>(item_type::slider)));
  }
  template <class T>
  T& parameter(std::int32_t id) const {
    return static_cast<T&>(*panel_->find(id));
  }

  // The logged messages that begin with `prefix`.
  static std::vector<std::string> lines(const ulra::test::log_capture& logs, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& m : logs.messages())
      if (m.rfind(prefix, 0) == 0) out.push_back(m);
    return out;
  }

  std::unique_ptr<demo_parameters> panel_;
};

TEST_F(demo_parameters_test, slider_drag_commits_once_and_reset_is_shown_by_the_next_update) {
  ulra::test::log_capture logs;
  ASSERT_NE(brightness_slider(), nullptr);
  event move = editor_event(demo_parameters::brightness, item_type::slider, event_kind::value_changed);
  move.d_value = 0.3;
  EXPECT_TRUE(panel_->on_event(move));
  event end = move;
  end.d_value = 0.25;
  end.need_remote_update = true;
  EXPECT_TRUE(panel_->on_event(end));
  EXPECT_FLOAT_EQ(parameter<auto_parameter_float>(demo_parameters::brightness).value, 0.25f);
  EXPECT_EQ(lines(logs, "parameter Brightness"), std::vector<std::string>{"parameter Brightness 0.25"});

  EXPECT_TRUE(panel_->on_event(editor_event(demo_parameters::reset, item_type::button, event_kind::activated)));
  EXPECT_FLOAT_EQ(parameter<auto_parameter_float>(demo_parameters::brightness).value, 0.8f);
  panel_->update();
  EXPECT_NEAR(brightness_slider()->value(), 0.8, 1e-6);
  EXPECT_EQ(parameter<auto_parameter_float>(demo_parameters::brightness).ui_state, 0);
}

TEST_F(demo_parameters_test, a_new_fade_kind_rebuilds_the_rows_with_its_sliders) {
  const int before = panel_->rebuilds();
  const std::int32_t min_slider = demo_parameters::id_offset + demo_parameters::fade + 2;
  ASSERT_NE(panel_->panel()->find_item(min_slider), nullptr);
  ASSERT_EQ(panel_->panel()->find_item(demo_parameters::id_offset + demo_parameters::fade + 1), nullptr);
  event pick = editor_event(demo_parameters::fade, item_type::combo, event_kind::selection_changed);
  pick.i_value = 4;  // strobe: edits its parameter too
  EXPECT_TRUE(panel_->on_event(pick));
  panel_->update();
  EXPECT_EQ(panel_->rebuilds(), before + 1);
  EXPECT_NE(panel_->panel()->find_item(demo_parameters::id_offset + demo_parameters::fade + 1), nullptr);
  panel_->update();
  EXPECT_EQ(panel_->rebuilds(), before + 1);  // the request was cleared
}

TEST_F(demo_parameters_test, events_outside_the_panel_or_its_parameters_change_nothing) {
  ulra::test::log_capture logs;
  event other = editor_event(0, item_type::slider, event_kind::value_changed);
  other.id = demo_parameters::id_offset - 1;
  EXPECT_FALSE(panel_->on_event(other));
  other.id = demo_parameters::id_offset + 500;  // the panel's range, no parameter
  EXPECT_TRUE(panel_->on_event(other));
  EXPECT_TRUE(lines(logs, "parameter ").empty());
}

}  // namespace
}  // namespace kaveli
