// Labels drawn by the toolkit and compared with reference pictures, and a
// label typed into through real X input (xdotool) and committed with Enter.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_image.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "skinned_gl_fixture.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"

namespace ulra::tolvi::test {

namespace {

const font_descriptor k_font{"DejaVu Sans", 11, 1.0f, false};
constexpr int k_width = 160, k_height = 80;

class label_panel : public container {
 public:
  label_panel() : container("", 1, true, false, false) {}
  std::int32_t get_type() const override { return 9; }
};

class label_draw_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
    root()->set_ui_colour(0.2, 0.2, 0.25, 1.0);
    root()->set_ui_text_colour(1, 1, 1, 1);
  }

  label* add(label_panel* p, const std::string& text, ivec2 at, ivec2 size) {
    auto* l = new label(text, next_id_++);
    l->set_font(k_font);
    l->set_auto_size(false);
    l->set_placement(0);
    p->add_item(l);
    l->set_position(at);
    l->set_size(size);
    l->set_label_alignment(1, 0);
    return l;
  }

  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
  std::int32_t next_id_ = 10;
};

}  // namespace

TEST_F(label_draw_gl_test, plain_framed_and_editing_labels_draw_the_reference_picture) {
  auto* p = new label_panel();
  p->set_font(k_font);
  p->set_auto_size(false);
  p->set_size(k_width, k_height);
  p->set_draw_background(true);
  p->set_colours({1.5, 1.5, 1.8, 1}, {1, 1, 1, 1});  // drawn at a tenth: dark blue-grey
  auto* plain = add(p, "Plain", {4, 4}, {70, 18});
  auto* framed = add(p, "Framed", {80, 4}, {76, 18});
  framed->set_skin_type(15);
  framed->set_colours({0.2, 0.5, 0.9, 1}, {1, 1, 1, 1});
  auto* multi = add(p, "one\ntwo", {4, 26}, {70, 46});
  multi->set_text_mode(text_mode::multi_line);
  multi->set_label("one\n\ntwo");
  auto* alert = add(p, "Alert", {80, 56}, {76, 20});
  alert->set_skin_type(16);
  alert->set_colours({0.3, 0.3, 0.3, 1}, {1, 1, 1, 1});
  auto* editing = add(p, "edit", {80, 30}, {76, 18});
  editing->set_editable(true);
  editing->set_editing(true);
  editing->set_selection(0, 2);
  root()->push_container(p);
  p->set_position(0, 0);

  const auto shot = gl::test::render(k_width, k_height, [] { root()->draw(); });
  EXPECT_TRUE(matches_reference(shot, "label_looks", 8, 40));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(plain->get_lines().size(), 1u);
  EXPECT_EQ(multi->get_lines().size(), 3u);
}

TEST_F(label_draw_gl_test, the_search_box_shows_its_placeholder_and_clears_with_one_event) {
  auto* p = new label_panel();
  p->set_font(k_font);
  p->set_auto_size(false);
  p->set_size(k_width, k_height);
  auto* empty = add(p, "", {4, 4}, {120, 20});
  empty->set_skin_type(label::search_skin);
  empty->set_text_mode(text_mode::search, "Search item");
  auto* filled = add(p, "lamp", {4, 40}, {120, 20});
  filled->set_skin_type(label::search_skin);
  filled->set_text_mode(text_mode::search);
  filled->set_editable(true);
  root()->push_container(p);
  p->set_position(0, 0);
  const auto shot = gl::test::render(k_width, k_height, [] { root()->draw(); });
  EXPECT_TRUE(matches_reference(shot, "label_search_box", 8, 40));

  gl::texture* clear = root()->get_skin().get_texture(label::clear_icon_skin, skin_state::free).second;
  gl::texture* magnifier = root()->get_skin().get_texture(label::search_icon_skin, skin_state::free).second;
  ASSERT_TRUE(clear && magnifier);
  const std::int32_t clear_x = 120 - magnifier->width() - 3 - clear->width() / 2;
  EXPECT_EQ(filled->search_hit({clear_x, 10}), 1);
  EXPECT_EQ(filled->search_hit({120 - magnifier->width() / 2, 10}), 2);
  EXPECT_EQ(filled->search_hit({10, 10}), 3);

  std::vector<event> events;
  root()->set_event_callback([&](const event& e) { events.push_back(e); });
  mouse_event e;
  e.pointer_state = static_cast<std::int32_t>(pointer_code::hover);
  e.local_position = {clear_x, 10};
  EXPECT_FALSE(filled->on_mouse(e));
  EXPECT_EQ(filled->get_search_region(), 1);
  e.local_position = {10, 10};
  filled->on_mouse(e);
  EXPECT_EQ(filled->get_search_region(), 3);
  e.pointer_state = static_cast<std::int32_t>(pointer_code::press);
  e.local_position = {clear_x, 10};
  EXPECT_TRUE(filled->on_mouse(e));
  root()->process_events();
  EXPECT_EQ(filled->get_label(), "");
  EXPECT_FALSE(filled->is_editing());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].s_value, "");
  EXPECT_EQ(events[0].s_data, "lamp");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

class label_input_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi label input", 400, 300));
    root()->set_event_callback([this](const event& e) { events_.push_back(e); });
    auto* panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(400, 300);
    label_ = new label("0", 7);
    label_->set_text_mode(text_mode::expression);
    label_->set_editable(true);
    label_->set_auto_size(false);
    label_->set_placement(0);
    panel->add_item(label_);
    label_->set_position(20, 20);
    label_->set_size(200, 20);
    root()->push_container(panel);
    panel->set_position(0, 0);
    ASSERT_TRUE(show_and_focus(*window_));
  }
  label* label_ = nullptr;
  std::vector<event> events_;
};

}  // namespace

TEST_F(label_input_gl_test, typed_arithmetic_is_committed_with_enter) {
  const std::string window = std::to_string(window_->get_hwnd());
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window, "60", "30"}));
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(pump_until([&] { return label_->is_editing(); }));
  EXPECT_EQ(root()->get_focus(), label_);
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "2*3+1"}));
  ASSERT_TRUE(pump_until([&] { return label_->get_label() == "2*3+1"; }));
  ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}));
  ASSERT_TRUE(pump_until([&] { return !events_.empty(); }));
  EXPECT_FALSE(label_->is_editing());
  EXPECT_EQ(label_->get_label(), "7.0000");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].type, 21);
  EXPECT_EQ(events_[0].event_type, 7);
  EXPECT_EQ(events_[0].id, 7);
  EXPECT_EQ(events_[0].s_value, "7.0000");
  EXPECT_EQ(events_[0].s_data, "0");
}

}  // namespace ulra::tolvi::test
