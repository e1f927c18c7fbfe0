// The multi-preview's grid: cells in rows and columns 2 pixels apart, and a
// tile size that lays the grid out again only when it changes.

#include <gtest/gtest.h>

#include <vector>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/multipreview_widget.h"
#include "ulra/gl/ui/tolvi/widget_gl.h"

namespace ulra::tolvi::test {
namespace {

class counting_grid : public multipreview_widget {
 public:
  counting_grid() : multipreview_widget("previews", 60, 61, true, false, false) {}
  void update_layout() override {
    if (!is_layout_locked()) ++layouts;
    multipreview_widget::update_layout();
  }
  int layouts = 0;
};

using multipreview_grid_test = tolvi_test;

TEST_F(multipreview_grid_test, cells_sit_in_rows_and_columns_two_pixels_apart) {
  counting_grid grid;
  EXPECT_EQ(grid.get_type(), 47);
  EXPECT_EQ(grid.get_type(), static_cast<std::int32_t>(item_type::multipreview));
  grid.set_auto_size(false);
  grid.set_size(200, 300);
  grid.set_cell_size({80, 60});
  grid.set_cell_count(4);
  const std::vector<widget_gl*> cells = grid.get_cells();
  ASSERT_EQ(cells.size(), 4u);
  const ivec2 first = cells[0]->get_position();
  EXPECT_EQ(cells[1]->get_position(), (ivec2{first.x + 82, first.y}));
  EXPECT_EQ(cells[2]->get_position(), (ivec2{first.x, first.y + 62}));
  EXPECT_EQ(cells[3]->get_position(), (ivec2{first.x + 82, first.y + 62}));
}

TEST_F(multipreview_grid_test, the_same_tile_size_does_not_lay_the_grid_out_again) {
  counting_grid grid;
  grid.set_cell_size({230, 230});
  grid.layouts = 0;
  grid.set_cell_size({230, 230});
  EXPECT_EQ(grid.layouts, 0);
  grid.set_cell_size({230, 200});
  EXPECT_EQ(grid.layouts, 1);
}

}  // namespace
}  // namespace ulra::tolvi::test
