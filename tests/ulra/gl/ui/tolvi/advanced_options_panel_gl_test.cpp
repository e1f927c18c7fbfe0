#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// clang-format off
// The fixture reads pictures through the render-target support.
#include "ulra/gl/render_target_support.h"
#include "skinned_gl_fixture.h"
// clang-format on
#include "support/report_capture.h"
#include "ulra/config_singleton.h"
#include "ulra/gl/ui/tolvi/advanced_options_panel.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/log_manager.h"

namespace ulra::tolvi::test {
namespace {

constexpr std::int32_t base = advanced_options_panel::product_base_id;

class advanced_options_panel_gl_test : public skinned_gl_test {
 protected:
  void TearDown() override {
    panel.reset();
    skinned_gl_test::TearDown();
  }
  void build() {
    root()->resize(1280, 1024);
    panel = std::make_unique<advanced_options_panel>(*config_singleton::instance(), *root(), *log_manager::instance());
    panel->build_tolvi(base);
  }
  std::unique_ptr<advanced_options_panel> panel;
};

TEST_F(advanced_options_panel_gl_test, the_open_panel_draws_without_errors) {
  build();
  ulra::test::report_capture reports;
  panel->tolvi_callback(event(0, base));
  panel->apply_open_groups({"Media", "P2P options", "(Developer)", "OpenGL (4.6)", "Type"});
  for (int frame = 0; frame < 2; ++frame) root()->draw();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(reports.asserts().empty());
  EXPECT_EQ(panel->open_groups(),
            (std::vector<std::string>{"Media", "P2P options", "(Developer)", "OpenGL (4.6)", "Type"}));
}

TEST_F(advanced_options_panel_gl_test, trigger_inserts_exactly_one_debug_message) {
  build();
  glEnable(GL_DEBUG_OUTPUT);
  glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  // Drain what the context logged so far.
  while (glGetDebugMessageLog(1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) > 0) {
  }
  event trigger(static_cast<std::int32_t>(item_type::button), base + 137);
  trigger.set_kind(event_kind::activated);
  trigger.key_modifiers_state = {true, false, true};  // not all three: no crash
  EXPECT_TRUE(panel->tolvi_callback(trigger));

  std::vector<GLchar> text(256);
  GLenum source = 0, type = 0, severity = 0;
  GLuint id = 1;
  GLsizei length = 0;
  ASSERT_EQ(
      glGetDebugMessageLog(1, static_cast<GLsizei>(text.size()), &source, &type, &id, &severity, &length, text.data()),
      1u);
  EXPECT_EQ(source, static_cast<GLenum>(GL_DEBUG_SOURCE_APPLICATION));
  EXPECT_EQ(type, static_cast<GLenum>(GL_DEBUG_TYPE_ERROR));
  EXPECT_EQ(severity, static_cast<GLenum>(GL_DEBUG_SEVERITY_HIGH));
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(std::string(text.data()), "Advanced options triggered an intentional error.");
  EXPECT_EQ(glGetDebugMessageLog(1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
  glDisable(GL_DEBUG_OUTPUT);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace ulra::tolvi::test
