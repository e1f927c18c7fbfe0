#include <GL/glew.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/report_capture.h"
#include "support/temp_folder.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/skin.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"

namespace ulra::tolvi::test {

namespace {

// One generated skin folder for the suite.
class skin_gl_test : public gl::test::gl_fixture {
 protected:
  static void SetUpTestSuite() {
    gl_fixture::SetUpTestSuite();
    folder_ = new ulra::test::temp_folder("tolvi_skin_");
    ASSERT_TRUE(write_default_skin(folder_->path().string()).ok());
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
    gl_fixture::TearDownTestSuite();
  }
  static std::string folder() { return folder_->path().string(); }
  static inline ulra::test::temp_folder* folder_ = nullptr;
};

TEST_F(skin_gl_test, a_complete_folder_fills_every_slot_with_scaled_mipmapped_textures) {
  ulra::test::report_capture capture;
  skin s;
  s.load(folder());
  EXPECT_EQ(s.texture_count(), skin_files().size());

  const auto [found, hover] = s.get_texture(1, skin_state::hover);
  ASSERT_TRUE(found);
  ASSERT_NE(hover, nullptr);
  EXPECT_NE(hover, s.get_texture(1, skin_state::free).second);
  // 128 x 64 pixels at UI scale 4.
  EXPECT_EQ(hover->width(), 32);
  EXPECT_EQ(hover->height(), 16);
  EXPECT_EQ(hover->block()->width_, 128);
  // Loaded at scale 1 whatever the skin's scale.
  EXPECT_EQ(s.get_texture(105, skin_state::free).second->width(), 16);
  // No selected picture: the free one.
  EXPECT_EQ(s.get_texture(41, skin_state::selected).second, s.get_texture(41, skin_state::free).second);
  // The loader fills sub-index 0 only.
  EXPECT_EQ(s.get_texture(1, skin_state::free, 1), (std::pair<bool, gl::texture*>{false, nullptr}));

  hover->bind();
  GLint min_filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
  GLint level1_width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1_width);
  hover->unbind();
  EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(level1_width, 64);

  // A reload deletes the first load's textures first: nothing is reported as
  // taken, and the table is the same.
  s.load(folder());
  EXPECT_EQ(s.texture_count(), skin_files().size());
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(skin_gl_test, storing_into_a_taken_slot_is_reported_and_replaces_it) {
  skin s;
  s.load_texture(folder() + "/button_free.png", 1, skin_state::free, 4);
  const gl::texture* first = s.get_texture(1, skin_state::free).second;
  ASSERT_NE(first, nullptr);
  ulra::test::report_capture capture;
  s.load_texture(folder() + "/combo_free.png", 1, skin_state::free, 2);
  EXPECT_EQ(capture.summaries(), std::vector<std::string>{"!slot | skin::set_texture : texture already exists"});
  const gl::texture* second = s.get_texture(1, skin_state::free).second;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->width(), 64);  // the combo picture at scale 2
  // A texture without a GL texture is ignored.
  s.set_texture(std::make_unique<gl::texture_ui>(), 3, skin_state::free, 0);
  EXPECT_EQ(s.get_texture(3, skin_state::free).second, nullptr);
  EXPECT_EQ(capture.asserts().size(), 1u);
}

TEST_F(skin_gl_test, an_undecodable_picture_leaves_its_slot_empty) {
  ulra::test::temp_folder bad;
  std::ofstream(bad / "button_free.png") << "not a picture";
  skin s;
  s.load_texture((bad / "button_free.png").string(), 1, skin_state::free, 4);
  EXPECT_EQ(s.texture_count(), 0u);
}

}  // namespace

}  // namespace ulra::tolvi::test
