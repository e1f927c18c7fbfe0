// The output window's toolkit panel, driven through the root's pointer and
// key entries as the window's input drives it (no display needed).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo_ui.h"
#include "support/log_capture.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/check_box.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/undo_manager.h"

namespace kaveli {
namespace {

using namespace ulra::tolvi;

class demo_ui_test : public test::tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_window_size(640, 360);
    ui_ = std::make_unique<demo_ui>(24, 72);
  }
  void TearDown() override {
    ui_.reset();
    tolvi_test::TearDown();
  }

  static void click(std::int32_t x, std::int32_t y) {
    root()->on_mouse_move(x, y);
    root()->on_mouse(x, y, 0, static_cast<std::int32_t>(pointer_code::press));
    root()->on_mouse(x, y, 0, static_cast<std::int32_t>(pointer_code::release));
  }
  void click_button() { click(ui_->button_x(), ui_->button_y()); }
  // The centre of a pop-up item, by label.
  void click_in_pop_up(const std::string& label) {
    for (item* it : ui_->pop_up()->get_items())
      if (it->get_label().rfind(label, 0) == 0) {
        const ivec2 p = it->get_absolute_position();
        click(p.x + it->get_width() / 2, p.y + it->get_height() / 2);
        return;
      }
    ADD_FAILURE() << "no pop-up item " << label;
  }
  void click_beside_the_panel() {
    const ivec2 p = ui_->panel()->get_absolute_position();
    click(p.x + ui_->panel()->get_width() + 40, p.y + 10);
  }
  // The demo's open/close lines, in order.
  std::vector<std::string> pop_up_lines() const {
    std::vector<std::string> out;
    for (const std::string& m : log_.messages())
      if (m == "pop-up opened" || m == "pop-up closed") out.push_back(m);
    return out;
  }

  // The controls' change lines, in order.
  std::vector<std::string> control_lines() const {
    std::vector<std::string> out;
    for (const std::string& m : log_.messages())
      if (!m.starts_with("pop-up") && !m.starts_with("demo :")) out.push_back(m);
    return out;
  }
  static void click_centre(const item* it) {
    const ivec2 p = it->get_absolute_position();
    click(p.x + it->get_width() / 2, p.y + it->get_height() / 2);
  }

  ulra::test::log_capture log_;
  std::unique_ptr<demo_ui> ui_;
};

TEST_F(demo_ui_test, the_panel_is_a_titled_widget_of_the_root_and_the_pop_up_starts_closed) {
  ASSERT_EQ(root()->get_top_containers().size(), 2u);
  EXPECT_EQ(root()->get_top_containers()[0], ui_->panel());
  EXPECT_EQ(root()->get_top_containers()[1], ui_->controls());
  EXPECT_TRUE(ui_->panel()->has_title_bar());
  // It folds but has no close button: the operator cannot lose it.
  const std::int32_t right = ui_->panel()->get_width() - 4;
  EXPECT_EQ(ui_->panel()->title_button_at({right - ui_->panel()->get_title_bar_size().y + 8, 8}),
            container::title_button::minimize);
  root()->set_focus(ui_->panel());
  modifiers.ctrl = true;
  root()->on_key(115, 1);  // Ctrl+F4
  root()->on_key(115, 3);
  modifiers.ctrl = false;
  EXPECT_TRUE(ui_->panel()->is_visible());
  EXPECT_EQ(ui_->panel()->get_item_count(), 3);
  EXPECT_FALSE(ui_->is_pop_up_open());
  EXPECT_FALSE(ui_->pop_up()->is_visible());
  // The button lies inside the panel, below its title bar.
  const ivec2 p = ui_->panel()->get_absolute_position();
  EXPECT_GT(ui_->button_y(), p.y + ui_->panel()->get_title_bar_size().y);
  EXPECT_LT(ui_->button_y(), p.y + ui_->panel()->get_height());
}

// Each way the operator closes it, after a click on the button opened it.
TEST_F(demo_ui_test, the_button_opens_the_pop_up_and_every_way_out_closes_it_once) {
  struct way {
    const char* name;
    std::function<void()> close;
  };
  const way ways[] = {
      {"the button again", [this] { click_button(); }},
      {"a click beside the panel", [this] { click_beside_the_panel(); }},
      {"the pop-up's Close", [this] { click_in_pop_up("Close"); }},
      {"Escape", [] { root()->on_key(27, 1); }},
      {"the focus moving to the panel", [this] { root()->set_focus(ui_->panel()); }},
  };
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    log_.reset();
    click_button();
    ui_->update();
    ASSERT_TRUE(ui_->is_pop_up_open());
    EXPECT_EQ(root()->get_pop_up(), ui_->pop_up());
    // Below the button.
    const ivec2 at = ui_->pop_up()->get_position();
    EXPECT_GT(at.y, ui_->button_y());
    w.close();
    ui_->update();
    EXPECT_FALSE(ui_->is_pop_up_open());
    EXPECT_FALSE(ui_->pop_up()->is_visible());
    EXPECT_EQ(pop_up_lines(), (std::vector<std::string>{"pop-up opened", "pop-up closed"}));
  }
}

// In a window cut short below the button, or narrow, it stays in view.
TEST_F(demo_ui_test, the_pop_up_opens_inside_a_small_window) {
  root()->resize(200, ui_->button_y() + 20);
  click_button();
  ASSERT_TRUE(ui_->is_pop_up_open());
  const ivec2 at = ui_->pop_up()->get_position();
  const ivec2 size = ui_->pop_up()->get_size();
  EXPECT_LT(at.y + size.y, ui_->button_y());
  EXPECT_GE(at.x, 0);
  EXPECT_LE(at.x + size.x, 200);
}

TEST_F(demo_ui_test, a_click_inside_the_pop_up_keeps_it_open_and_reaches_its_item) {
  click_button();
  click_in_pop_up("Blackout");
  ui_->update();
  EXPECT_TRUE(ui_->is_pop_up_open());
  const auto items = ui_->pop_up()->get_items();
  EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](item* it) { return it->get_label() == "Blackout (on)"; }));
  EXPECT_EQ(pop_up_lines(), (std::vector<std::string>{"pop-up opened"}));
}

// The unattended run's script, frame by frame as the output window runs it.
TEST_F(demo_ui_test, the_script_opens_the_pop_up_then_closes_it_by_clicks) {
  constexpr int frames = 9;
  std::vector<bool> open;
  for (int frame = 0; frame < frames; ++frame) {
    run_demo_script(*ui_, frame, frames);
    ui_->update();
    open.push_back(ui_->is_pop_up_open());
  }
  EXPECT_EQ(open, (std::vector<bool>{false, false, false, true, true, true, false, false, false}));
  EXPECT_EQ(pop_up_lines(), (std::vector<std::string>{"pop-up opened", "pop-up closed"}));
}

TEST_F(demo_ui_test, the_panel_leaves_the_root_with_the_demo) {
  click_button();
  ui_.reset();
  EXPECT_TRUE(root()->get_top_containers().empty());
  EXPECT_EQ(root()->get_pop_up(), nullptr);
  EXPECT_EQ(root()->get_focus(), nullptr);
}

}  // namespace
}  // namespace kaveli

namespace kaveli {
namespace {

// One of each basic control, inside the window and clear of the place the
// unattended run clicks to close the pop-up.
TEST_F(demo_ui_test, the_controls_panel_holds_one_of_each_control_inside_the_window) {
  widget* c = ui_->controls();
  ASSERT_TRUE(c->has_title_bar());
  std::vector<std::int32_t> types;
  for (item* it : c->get_items()) types.push_back(it->get_type());
  std::sort(types.begin(), types.end());
  std::vector<std::int32_t> expected;
  for (item_type t : {item_type::label, item_type::button, item_type::check_box, item_type::toggle,
                      item_type::slider, item_type::line, item_type::icon, item_type::list, item_type::combo})
    expected.push_back(static_cast<std::int32_t>(t));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(types, expected);
  const ivec2 p = c->get_absolute_position();
  EXPECT_GE(p.x, 0);
  EXPECT_GE(p.y, 0);
  EXPECT_LE(p.x + c->get_width(), 640);
  EXPECT_LE(p.y + c->get_height(), 360);
  const ivec2 panel = ui_->panel()->get_absolute_position();
  EXPECT_GT(p.x, panel.x + ui_->panel()->get_width() + 40);
  EXPECT_EQ(ui_->cue_list()->get_row_count(), 4);
}

// What the operator does to each control is logged once per committed
// change.
TEST_F(demo_ui_test, each_control_logs_its_committed_changes_once) {
  struct action_case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> lines;
  };
  const action_case cases[] = {
      {"check box", [this] { click_centre(ui_->loop_box()); }, {"check box on"}},
      {"toggle", [this] { click_centre(ui_->mute_toggle()); }, {"toggle on"}},
      {"slider drag",
       [this] {
         const ivec2 at = ui_->level_slider()->get_absolute_position();
         const std::int32_t x = at.x + 40, y = at.y + ui_->level_slider()->get_height() / 2;
         root()->on_mouse_move(x, y);
         root()->on_mouse(x, y, 0, static_cast<std::int32_t>(pointer_code::press));
         root()->on_mouse(x + 20, y, 0, static_cast<std::int32_t>(pointer_code::drag));
         root()->process_events();
         root()->on_mouse(x + 20, y, 0, static_cast<std::int32_t>(pointer_code::release));
       },
       {"slider value 0.6"}},
      {"list row",
       [this] { click_centre(ui_->cue_list()->row_widget_at(1)); },
       {"list row Act one"}},
      {"combo choice",
       [this] {
         ui_->output_combo()->set_selected_index(2);
         ui_->output_combo()->notify_selection();
       },
       {"combo choice Right"}},
      {"typed arithmetic",
       [this] {
         label* l = ui_->value_label();
         l->set_editing(true);
         for (char ch : std::string("2*(3+4)")) {
           l->on_key(0, 1);
           l->on_char(static_cast<unsigned char>(ch));
         }
         l->on_key(13, 1);
         l->on_key(13, 3);
       },
       {"label value 14.0000"}},
  };
  for (const action_case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.reset();
    ulra::undo_manager::instance()->clear();
    c.act();
    root()->process_events();
    EXPECT_EQ(control_lines(), c.lines);
    // The slider's drag, with all its moves, is one undo action.
    if (c.lines[0].starts_with("slider")) {
      EXPECT_EQ(ulra::undo_manager::instance()->undo_stack().size(), 1u);
    }
  }
  EXPECT_DOUBLE_EQ(ui_->level_slider()->value(), 0.6);
}

TEST_F(demo_ui_test, the_ask_button_shows_a_question_answered_by_key_or_click) {
  struct answer_case {
    const char* name;
    std::function<void()> answer;
    const char* line;
  };
  auto click_answer = [](const std::string& text) {
    message_box* box = root()->get_front_message_box();
    for (item* it : box->collect_items())
      if (it->get_type() == static_cast<std::int32_t>(item_type::button) && it->get_label() == text)
        return click_centre(it);
    ADD_FAILURE() << "no button " << text;
  };
  const answer_case cases[] = {
      {"key Y", [] { root()->on_key('Y', 1), root()->on_key('Y', 3); }, "message box answered Yes"},
      {"key N", [] { root()->on_key('N', 1), root()->on_key('N', 3); }, "message box answered No"},
      {"click on Yes", [&] { click_answer("Yes"); }, "message box answered Yes"},
      {"click on No", [&] { click_answer("No"); }, "message box answered No"},
  };
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.reset();
    click_centre(ui_->ask_button());
    root()->process_events();
    ASSERT_TRUE(ui_->is_asking());
    message_box* box = root()->get_front_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_text(), "Blackout the output?");
    // A second press while the question shows asks nothing more.
    ui_->ask();
    EXPECT_EQ(root()->get_message_boxes().size(), 1u);
    c.answer();
    root()->process_events();
    EXPECT_FALSE(ui_->is_asking());
    EXPECT_EQ(control_lines(), (std::vector<std::string>{"button pressed", c.line}));
    // The answered box goes once it has faded out.
    clock.advance_ns(5'000'000'000);
    root()->remove_answered_message_boxes();
    EXPECT_TRUE(root()->get_message_boxes().empty());
  }
}

}  // namespace
}  // namespace kaveli
