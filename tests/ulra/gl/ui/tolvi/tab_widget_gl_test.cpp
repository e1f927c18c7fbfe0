// The tab widget on a display: its drawing against a small reference
// picture, and real X input (xdotool on the X server's pointer) choosing a
// tab, floating a page into its own window through the tab's side button,
// docking it back through the window's close button, and the layout saved
// and restored.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "reference_image.h"
#include "skinned_gl_fixture.h"
#include "support/temp_folder.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"
#include "ulra/gl/ui/tolvi/tab_widget.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::test {
namespace {

const font_descriptor k_font{"DejaVu Sans", 11, 1.0f, false};

// Three pages of 240 x 60, each with a label; the tab widget fixed at the
// panel's top left.
tab_widget* build_tabs(container* panel) {
  auto* t = new tab_widget("Show", 10, true, false, false);
  t->set_font(k_font);
  panel->add_item(t);
  t->set_placement(0);
  t->set_position(0, 0);
  for (int i = 0; i < 3; ++i) {
    auto* page = new widget("Page " + std::to_string(i), 100 + i, true, false, false);
    page->set_auto_size(false);
    page->set_size(240, 60);
    page->set_draw_background(true);
    auto* text = new label("Content " + std::to_string(i), 200 + i);
    text->set_font(k_font);
    page->add_item(text);
    t->add_page(page);
  }
  t->set_tab_width(80);
  return t;
}

class tab_widget_draw_gl_test : public skinned_gl_test {
 protected:
  static constexpr int width = 280, height = 120;
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(width, height);
  }
  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(tab_widget_draw_gl_test, the_bar_shows_the_tabs_over_the_current_page) {
  auto* panel = new test_container("panel", 1);
  panel->set_auto_size(false);
  panel->set_size(width, height);
  panel->set_draw_background(true);
  root()->push_container(panel);
  panel->set_position(0, 0);
  tab_widget* t = build_tabs(panel);
  t->select_page(1);
  t->set_page_combo_visible(false);
  // The fade-in of the shown page settles over a few frames.
  for (int i = 0; i < 3; ++i) {
    clock.advance_ns(400'000'000);
    (void)gl::test::render(width, height, [] { root()->draw(); });
  }
  const auto shot = gl::test::render(width, height, [] { root()->draw(); });
  EXPECT_TRUE(matches_reference(shot, "tab_widget", 8, 60));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(tab_widget_draw_gl_test, every_page_is_saved_as_a_picture_and_the_current_one_comes_back) {
  auto* panel = new test_container("panel", 1);
  root()->push_container(panel);
  tab_widget* t = build_tabs(panel);
  t->select_page(1);
  ulra::test::temp_folder out("tolvi_tab_pictures_");
  const std::string prefix = (out.path() / "shot").string();
  EXPECT_TRUE(t->save_screenshot(prefix).ok());
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(std::filesystem::exists(prefix + "_Show_Page_" + std::to_string(i) + "_Show.png")) << i;
  EXPECT_EQ(t->get_current_tab_id(), 1);
}

class tab_widget_input_gl_test : public x_window_test {
 protected:
  static constexpr int width = 500, height = 320;
  // Drawing the skin takes seconds: once for the suite.
  static void SetUpTestSuite() {
    skin_ = new ulra::test::temp_folder("tolvi_tab_skin_");
    ASSERT_TRUE(write_default_skin(skin_->path().string()).ok());
  }
  static void TearDownTestSuite() {
    delete skin_;
    skin_ = nullptr;
  }
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi tabs", width, height));
    // The skin's pictures and programs need a current GL context.
    window_->create_context(false, 0, true);
    // The skin gives the tabs their side buttons and the pages their title
    // bar buttons.
    root()->set_skin_folder(skin_->path().string());
    root()->set_event_callback([this](const event& e) { events_.push_back(e); });
    panel_ = new test_container("panel", 1);
    panel_->set_auto_size(false);
    panel_->set_size(width, height / 2);
    root()->push_container(panel_);
    panel_->set_position(0, 0);
    tabs_ = build_tabs(panel_);
    ASSERT_TRUE(show_and_focus(*window_));
    events_.clear();
  }

  bool click_at(ivec2 p) {
    return xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(p.x), std::to_string(p.y)}) &&
           xdotool({"click", "1"});
  }
  const event* find(std::int32_t type, event_kind kind) const {
    for (const event& e : events_)
      if (e.type == type && e.kind() == kind) return &e;
    return nullptr;
  }
  bool in_root(const container* c) const {
    const auto& tops = root()->get_top_containers();
    return std::find(tops.begin(), tops.end(), c) != tops.end();
  }
  // The middle of a tab, and of its side button at its right end.
  ivec2 tab_centre(std::int32_t index) const {
    const list_item* row = tabs_->get_tab_list()->list_item_at(index);
    const ivec2 p = row->get_absolute_position();
    return {p.x + row->get_width() / 3, p.y + row->get_height() / 2};
  }
  ivec2 side_button(std::int32_t index) const {
    const list_item* row = tabs_->get_tab_list()->list_item_at(index);
    const ivec2 p = row->get_absolute_position();
    const std::int32_t w = std::min(row->get_width() - 8, row->get_side_button_size().x);
    return {p.x + row->get_width() - 4 - w / 2, p.y + row->get_height() / 2};
  }

  static inline ulra::test::temp_folder* skin_ = nullptr;
  test_container* panel_ = nullptr;
  tab_widget* tabs_ = nullptr;
  std::vector<event> events_;
};

TEST_F(tab_widget_input_gl_test, a_page_floats_into_its_own_window_and_docks_back) {
  // Choosing a tab.
  ASSERT_TRUE(click_at(tab_centre(2)));
  ASSERT_TRUE(pump_until([&] { return find(10, event_kind::selection_changed) != nullptr; }));
  EXPECT_EQ(tabs_->get_current_tab_id(), 2);
  EXPECT_EQ(find(10, event_kind::selection_changed)->i_value, 2);
  EXPECT_EQ(find(10, event_kind::selection_changed)->caller_id, 102);

  // A right click on another tab leaves the shown page.
  events_.clear();
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(tab_centre(0).x),
                       std::to_string(tab_centre(0).y)}));
  ASSERT_TRUE(xdotool({"click", "3"}));
  ASSERT_TRUE(pump_until([&] { return find(10, event_kind::selection_changed) != nullptr; }));
  EXPECT_EQ(tabs_->get_current_tab_id(), 2);
  EXPECT_EQ(tabs_->get_tab_list()->get_selected(), 2);
  EXPECT_EQ(find(10, event_kind::selection_changed)->i_value, 2);

  // Its side button: the page becomes a window of its own.
  ASSERT_GT(tabs_->get_tab_list()->list_item_at(2)->get_side_button_size().x, 0);
  events_.clear();
  ASSERT_TRUE(click_at(side_button(2)));
  ASSERT_TRUE(pump_until([&] { return tabs_->is_page_detached(2); }));
  widget* page = tabs_->get_page(2);
  EXPECT_TRUE(in_root(page));
  EXPECT_TRUE(page->has_title_bar());
  EXPECT_EQ(page->get_str_id(), "2");
  root()->process_events();
  ASSERT_NE(find(10, event_kind::activated), nullptr);
  EXPECT_EQ(find(10, event_kind::activated)->i_value, 2);

  // The window's close button (the pin) docks it back as the current page.
  page->set_position(200, 200);
  events_.clear();
  const ivec2 corner = page->get_absolute_position();
  ASSERT_TRUE(click_at({corner.x + page->get_title_bar_size().x - 8, corner.y + 8}));
  ASSERT_TRUE(pump_until([&] { return find(10, event_kind::closed) != nullptr; }));
  EXPECT_FALSE(tabs_->is_page_detached(2));
  EXPECT_FALSE(in_root(page));
  EXPECT_EQ(page->get_parent(), tabs_);
  EXPECT_EQ(tabs_->get_current_tab_id(), 2);
  EXPECT_TRUE(page->is_visible());
  EXPECT_EQ(find(10, event_kind::closed)->i_value, 2);

  // The layout with page 1 floating is saved and restored in a new panel.
  ASSERT_TRUE(click_at(side_button(1)));
  ASSERT_TRUE(pump_until([&] { return tabs_->is_page_detached(1); }));
  std::ostringstream saved;
  tabs_->write_xml(saved);
  root()->remove_container(panel_, true);  // the floating page stays with the root
  auto* restored_panel = new test_container("panel", 2);
  root()->push_container(restored_panel);
  auto* restored = new tab_widget("", invalid_id, true, false, false);
  restored_panel->add_item(restored);
  std::istringstream in(saved.str());
  restored->read_xml(in);
  ASSERT_EQ(restored->get_page_count(), 3);
  EXPECT_TRUE(restored->is_page_detached(1));
  EXPECT_TRUE(in_root(restored->get_page(1)));
  EXPECT_EQ(restored->get_current_tab_id(), 2);
  EXPECT_NE(restored->get_page(0)->find_item(200), nullptr);
  EXPECT_EQ(restored->get_page(1)->get_label(), "Page 1");
}

}  // namespace
}  // namespace ulra::tolvi::test
