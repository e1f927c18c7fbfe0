// Contextual menus drawn against a small reference picture, and driven
// through real X input: a right click on an item opens its menu at the
// pointer, the pointer opens a nested menu and a click there chooses.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reference_image.h"
#include "skinned_gl_fixture.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/contextual_menu.h"

namespace ulra::tolvi::test {
namespace {

const font_descriptor menu_font{"DejaVu Sans", 11, 1.0f, false};

class menu_panel : public container {
 public:
  menu_panel(std::int32_t w, std::int32_t h) : container("panel", 1, true, false, false) {
    set_auto_size(false);
    set_size(w, h);
  }
  std::int32_t get_type() const override { return 9; }
};

// "Copy", a separator, "Paste" and a nested "More" holding "Deeper".
std::shared_ptr<contextual_menu> sample_menu(const font_descriptor* font) {
  auto menu = std::make_shared<contextual_menu>("Edit", 50, nullptr);
  auto make = [&](const char* text, std::int32_t id) {
    auto* b = new button(text, id);
    if (font) b->set_font(*font);
    return b;
  };
  menu->add_item(make("Copy", 1));
  menu->add_separator();
  menu->add_item(make("Paste", 2));
  auto* more = new contextual_menu("More", 51, nullptr);
  if (font) more->set_font(*font);
  more->add_item(make("Deeper", 3));
  menu->insert_item(more);
  return menu;
}

class contextual_menu_draw_gl_test : public skinned_gl_test {
 protected:
  static constexpr int width = 300, height = 120;
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(width, height);
  }
  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(contextual_menu_draw_gl_test, an_open_menu_shows_its_entries_and_its_open_nested_menu) {
  auto* p = new menu_panel(width, height);
  root()->push_container(p);
  p->set_position(0, 0);
  auto menu = sample_menu(&menu_font);
  menu->set_position(10, 10);
  root()->set_pop_up(menu.get());
  const ivec2 tp = menu->get_sub_menu_toggles()[0]->get_position();
  menu->on_pointer_over({tp.x + 2, tp.y + 2});
  ASSERT_TRUE(menu->get_sub_menus()[0]->is_visible());
  // A menu shown again fades in over 300 ms.
  gl::test::render(width, height, [] { root()->draw(); });
  clock.advance_ns(400'000'000);
  const auto shot = gl::test::render(width, height, [] { root()->draw(); });
  EXPECT_TRUE(matches_reference(shot, "contextual_menu", 8, 40));
  // The open entry is lit with the highlight colour; the nested menu lies
  // to its right.
  const ivec2 open_at{10 + tp.x + 10, 10 + tp.y + 3};
  const auto open_pixel = pixel(shot, open_at.x, open_at.y);
  EXPECT_GT(open_pixel[0] + open_pixel[1] + open_pixel[2], 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

class contextual_menu_input_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi contextual menu", 400, 300));
    auto* panel = new test_container("panel", 10);
    panel->set_auto_size(false);
    panel->set_size(400, 300);
    target_ = new test_item("target", 20);
    target_->set_auto_size(false);
    target_->set_placement(0);
    panel->add_item(target_);
    target_->set_position(20, 20);
    target_->set_size(120, 20);
    root()->push_container(panel);
    panel->set_position(0, 0);
    // Entries that leave the pointer to the menu, as menu entries do.
    menu_ = std::make_shared<contextual_menu>("Edit", 50, nullptr);
    menu_->add_item(new test_item("Copy", 1, 28));
    auto* more = new contextual_menu("More", 51, nullptr);
    more->add_item(new test_item("Deeper", 3, 28));
    menu_->insert_item(more);
    menu_->set_caller(20, "target");
    target_->set_contextual_menu(menu_);
    menu_->hide();
    root()->set_event_callback([this](const event& e) { received_.push_back(e); });
    ASSERT_TRUE(show_and_focus(*window_));
  }
  bool move_to(int x, int y) {
    return xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(x), std::to_string(y)});
  }

  test_item* target_ = nullptr;
  std::shared_ptr<contextual_menu> menu_;
  std::vector<event> received_;
};

TEST_F(contextual_menu_input_gl_test, a_right_click_opens_the_menu_and_a_nested_entry_is_chosen) {
  ASSERT_TRUE(move_to(60, 30));
  ASSERT_TRUE(xdotool({"click", "3"}));
  ASSERT_TRUE(pump_until([&] { return root()->get_pop_up() == menu_.get() && menu_->is_visible(); }));
  EXPECT_EQ(menu_->get_position(), (ivec2{60, 30}));

  const ivec2 more_at = menu_->get_sub_menu_toggles()[0]->get_absolute_position();
  ASSERT_TRUE(move_to(more_at.x + 10, more_at.y + 5));
  contextual_menu* more = menu_->get_sub_menus()[0];
  ASSERT_TRUE(pump_until([&] { return more->is_visible(); }));
  const item* deeper = more->get_content()->get_item(0);
  const ivec2 deeper_at = deeper->get_absolute_position();
  ASSERT_TRUE(move_to(deeper_at.x + 10, deeper_at.y + 5));
  ASSERT_TRUE(xdotool({"click", "1"}));
  const auto chosen = [&] {
    for (const event& e : received_)
      if (e.id == 3 && e.event_type == 0) return true;
    return false;
  };
  ASSERT_TRUE(pump_until(chosen));
  for (const event& e : received_) {
    if (e.id != 3) continue;
    EXPECT_EQ(e.caller_id, 20);
    EXPECT_EQ(e.caller_string_id, "target");
  }
  EXPECT_TRUE(pump_until([&] { return !menu_->is_visible(); }));
  EXPECT_EQ(root()->get_pop_up(), nullptr);
}

}  // namespace
}  // namespace ulra::tolvi::test
