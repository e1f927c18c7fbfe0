#include <GL/glew.h>
#include <gtest/gtest.h>

#include "tolvi_fixture.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/multipreview_widget.h"
#include "ulra/gl/ui/tolvi/widget_gl.h"

namespace ulra::tolvi::test {

namespace {

class multipreview_draw_gl_test : public gl::test::gl_fixture {
 protected:
  void SetUp() override {
    gl_fixture::SetUp();
    tolvi_interface::destroy();
    root()->load_ui_programs();
    root()->set_ui_text_colour(1, 1, 1, 1);
  }
  void TearDown() override {
    tolvi_interface::destroy();
    gl_fixture::TearDown();
  }
  static tolvi_interface* root() { return tolvi_interface::instance(); }

  // The cell's picture, top row first.
  static std::vector<std::array<int, 3>> picture_of(const widget_gl& cell) {
    const auto& t = cell.get_picture();
    std::vector<unsigned char> bytes(static_cast<std::size_t>(t.width() * t.height() * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(t.get_target(), t.get_id());
    glGetTexImage(t.get_target(), 0, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(t.get_target(), 0);
    std::vector<std::array<int, 3>> out;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) out.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return out;
  }
};

TEST(preview_caption, names_the_size_and_a_positive_rate) {
  EXPECT_EQ(preview_caption({1920, 1080}, 60), "1920x1080@60");
  EXPECT_EQ(preview_caption({1920, 1080}, 59.94), "1920x1080@59.94");
  EXPECT_EQ(preview_caption({640, 480}, 0), "640x480");
}

TEST_F(multipreview_draw_gl_test, a_cell_shows_the_picture_fitted_with_its_outline_and_id) {
  multipreview_widget grid("previews", 1, 5, true, false, true);
  grid.set_show_names(false);
  grid.set_show_captions(false);
  grid.set_cell_size({40, 20});
  grid.set_size(200, 100);
  grid.set_cell_count(2);
  // A 2 x 2 picture: left column red, right column blue; fitted into 40 x 20
  // it becomes a centred 20 x 20 square.
  const std::uint8_t texels[16] = {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255};
  gl::texture_2d picture;
  picture.put_data(2, 2, texels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  picture.bind();
  picture.set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  picture.set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  picture.unbind();

  grid.draw_preview(&picture, {2, 2}, 30, "cam", 7, 1, true);
  widget_gl* cell = grid.get_cells()[1];
  EXPECT_EQ(cell->get_str_id(), "7");
  const ivec2 area = cell->get_content_size();
  ASSERT_GT(area.x, 30);
  const auto px = picture_of(*cell);
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * area.x + x)]; };
  const int mid_y = area.y / 2;
  EXPECT_EQ(at(area.x / 2 - 5, mid_y), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(at(area.x / 2 + 5, mid_y), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(at(4, mid_y), (std::array<int, 3>{0, 0, 0}));  // outside the fitted square
  EXPECT_EQ(at(0, mid_y)[0], 255);                         // the red outline of a marked cell
  EXPECT_EQ(root()->get_bound_program_kind(), program_kind::none);

  // A missing cell or a negative index draws nothing and changes nothing.
  grid.draw_preview(&picture, {2, 2}, 0, "x", 9, 2, false);
  grid.draw_preview(&picture, {2, 2}, 0, "x", 9, -1, false);
  EXPECT_EQ(grid.get_cells()[0]->get_str_id(), "");
}

}  // namespace

}  // namespace ulra::tolvi::test
