#include "ulra/system/display_layout.h"

#include <gtest/gtest.h>

namespace ulra::system {
namespace {

TEST(display_layout_test, wide_monitors_are_split_into_usual_pictures) {
  struct layout_case {
    std::int32_t width, height, code, outputs, output_width;
  };
  for (const layout_case& c :
       {layout_case{1920, 1080, 0, 1, 1920}, layout_case{5760, 1080, 2, 3, 1920}, layout_case{7680, 1080, 4, 4, 1920},
        layout_case{2560, 1080, 0, 1, 2560}, layout_case{3840, 1200, 1, 2, 1920}, layout_case{1280, 1024, 0, 1, 1280},
        layout_case{3840, 1080, 1, 2, 1920}, layout_case{0, 0, 0, 1, 0}}) {
    const auto layout = make_display_layout({{100, 50, c.width, c.height}});
    ASSERT_EQ(layout.size(), 1u);
    EXPECT_EQ(layout[0].layout, c.code) << c.width << "x" << c.height;
    ASSERT_EQ(layout[0].outputs.size(), static_cast<std::size_t>(c.outputs)) << c.width << "x" << c.height;
    EXPECT_EQ(layout[0].outputs[0], (display_output{c.output_width, c.height, 100, 50, c.width, c.height, 100, 50}));
  }
}

TEST(display_layout_test, output_offsets_count_over_all_monitors) {
  const auto layout = make_display_layout({{0, 0, 3840, 1200}, {3840, 0, 5760, 1080}});
  EXPECT_EQ(get_output_x_offset(layout, 0), 0);
  EXPECT_EQ(get_output_x_offset(layout, 1), 1920);
  EXPECT_EQ(get_output_x_offset(layout, 2), 0);  // first output of the second monitor
  EXPECT_EQ(get_output_x_offset(layout, 4), 3840);
  EXPECT_EQ(get_output_x_offset(layout, 5), 0);  // past the last output
}

TEST(display_layout_test, the_desktop_of_the_test_display) {
  std::vector<display_monitor> layout{display_monitor{}};
  get_display_layout(layout);
  if (layout.empty()) GTEST_SKIP() << "no X display with RandR";
  // scripts/with-display starts a 1920x1080 screen.
  const display_mode first = get_display_mode(1);
  EXPECT_GT(first.width, 0);
  EXPECT_EQ(layout[0].outputs[0].monitor_width, first.width);
  EXPECT_EQ(get_display_mode(99).width, 0);
}

}  // namespace
}  // namespace ulra::system
