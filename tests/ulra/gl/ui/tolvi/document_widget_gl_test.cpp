// The document widget on screen: the fixture document's drawing against a
// reference picture, with its picture uploaded and drawn on the first frame.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "reference_image.h"
#include "skinned_gl_fixture.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/document_widget.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/timing/clock.h"

namespace ulra::tolvi::test {
namespace {

constexpr int k_width = 520, k_height = 560;
const std::string data_folder = std::string(ULRA_SOURCE_DIR) + "/tests/ulra/gl/ui/tolvi/data/document";

class document_draw_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
    root()->modifier_keys = [] { return key_modifiers_state{}; };
  }
  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(document_draw_gl_test, the_fixture_document_draws_the_reference_picture) {
  auto* doc = new document_widget("Help", 70, true, false, true);
  doc->set_url_opener([](const std::string&) {});
  doc->set_draw_background(true);
  root()->push_container(doc);
  doc->set_placement(0);
  doc->set_position(0, 0);
  doc->set_size(k_width, k_height);
  ASSERT_TRUE(doc->load_markdown(data_folder + "/guide.md", data_folder));
  doc->fit_panels();
  ASSERT_NE(doc->find_topic_list("Getting started"), nullptr);
  EXPECT_EQ(doc->find_topic_list("Getting started")->get_row_count(), 3);

  item* picture = nullptr;
  for (item* it : doc->get_content_panel()->get_items())
    if (it->get_type() == static_cast<std::int32_t>(item_type::icon)) picture = it;
  ASSERT_NE(picture, nullptr);

  clock.advance_ms(400);  // the panels have faded in
  const auto shot = gl::test::render(k_width, k_height, [] { root()->draw(); });
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The picture keeps its aspect in the middle of its row: its left half
  // is red, its right half blue.
  const ivec2 at = picture->get_absolute_position();
  const int mid_x = at.x + picture->get_width() / 2, mid_y = at.y + picture->get_height() / 2;
  ASSERT_TRUE(mid_x >= 2 && mid_x + 2 < k_width && mid_y >= 0 && mid_y < k_height) << mid_x << ", " << mid_y;
  const auto left = pixel(shot, mid_x - 2, mid_y);
  const auto right = pixel(shot, mid_x + 1, mid_y);
  EXPECT_GT(left[0], 150);
  EXPECT_LT(left[2], 90);
  EXPECT_GT(right[2], 150);
  EXPECT_LT(right[0], 90);
  EXPECT_TRUE(matches_reference(shot, "document_guide", 8, 40));
}

}  // namespace
}  // namespace ulra::tolvi::test
