// The log window panel drawn with the default skin: its controls take their
// skin pictures' sizes and its lines show their level's colour.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/scoped_setting.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
// After the render target support, whose picture type it uses.
#include "skinned_gl_fixture.h"
#include "ulra/gl/ui/tolvi/log_window.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/log_manager.h"
#include "ulra/timing/clock.h"

namespace ulra::tolvi::test {
namespace {

constexpr int k_width = 800, k_height = 400;
constexpr std::int32_t logs_id = 120237000;

class log_window_draw_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
    root()->set_ui_colour(0.2, 0.2, 0.25, 1.0);
    root()->set_ui_text_colour(1, 1, 1, 1);
    manager = std::make_unique<log_manager>("log_window_gl_test.txt", 500, 3'600'000);
    manager->clear_messages();
    panel = std::make_unique<log_window>(*manager);
    window = new widget("Logs", logs_id, true, true, false);
    window->set_size(768, 300);
    root()->add_container(window);
    window->set_position(0, 0);
  }
  void TearDown() override {
    panel.reset();
    manager.reset();
    skinned_gl_test::TearDown();
  }

  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
  std::unique_ptr<log_manager> manager;
  std::unique_ptr<log_window> panel;
  widget* window = nullptr;
};

TEST_F(log_window_draw_gl_test, draws_its_controls_at_skin_sizes_and_error_lines_in_red) {
  panel->build_tolvi(window);
  manager->log("stage lamp failed", log_level_error, "io", timing::date_time::now(), "");
  panel->update_tolvi();

  auto* auto_show = static_cast<toggle*>(
      window->find_item(logs_id + static_cast<std::int32_t>(log_window::control::auto_show_error),
                        static_cast<std::int32_t>(item_type::toggle)));
  ASSERT_NE(auto_show, nullptr);
  gl::texture* picture = root()->get_skin().get_texture(log_window::auto_show_skin_type, skin_state::free).second;
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(auto_show->get_size(), (ivec2{picture->width(), picture->height()}));

  auto* lines = static_cast<container*>(window->find_item(
      logs_id + static_cast<std::int32_t>(log_window::control::messages), static_cast<std::int32_t>(item_type::widget)));
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->get_item_count(), 1);
  item* line = lines->get_item(0);

  gl::test::rgba_image shot;
  for (int frame = 0; frame < 2; ++frame) shot = gl::test::render(k_width, k_height, [] { root()->draw(); });
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Past the text, inside the line's frame.
  const ivec2 at = line->get_absolute_position();
  const auto p = pixel(shot, at.x + line->get_width() - 6, at.y + line->get_height() / 2);
  EXPECT_GT(p[0], p[1] + 20);
  EXPECT_GT(p[0], p[2] + 20);
}

}  // namespace
}  // namespace ulra::tolvi::test
