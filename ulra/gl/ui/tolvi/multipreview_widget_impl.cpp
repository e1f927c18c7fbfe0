#include "ulra/gl/ui/tolvi/multipreview_widget.h"

#include <algorithm>
#include <cmath>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/widget_gl.h"

namespace ulra::tolvi {

multipreview_widget::multipreview_widget(const std::string& label, std::int32_t id, std::int32_t cell_id,
                                         bool visible, bool has_title_bar, bool fixed)
    : widget(label, id, visible, has_title_bar, fixed), cell_id_(cell_id) {
  layout_direction_ = 2;
  item_spacing_ = 2;
  resizable_ = true;
  update_layout();
}

void multipreview_widget::set_cell_size(ivec2 size) {
  if (size == cell_size_) return;
  cell_size_ = size;
  update_layout();
}

void multipreview_widget::set_cell_count(std::int32_t count) {
  if (count < 0 || count == get_item_count()) return;
  if (!ULRA_ASSERT(count <= max_cell_count)) return;
  if (count < get_item_count()) {
    remove_item_range(count, get_item_count() - count);
    return;
  }
  std::vector<item*> cells;
  while (get_item_count() + static_cast<std::int32_t>(cells.size()) < count) {
    auto* cell = new widget_gl("", cell_id_, true, false, true);
    cell->set_size(cell_size_);
    cells.push_back(cell);
  }
  add_items(cells);
}

void multipreview_widget::fit_cells(std::int32_t count, std::int32_t width, std::int32_t height) {
  set_size(width, height);
  if (count > 0 && count <= max_cell_count) {
    const auto n = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const std::int32_t gap = 20 / n;
    std::int32_t cell = get_width() / n - gap;
    if (cell * n > get_height()) cell = get_height() / n - gap;
    cell = std::max(cell, 1);  // a grid too small for its gaps still gets cells
    set_cell_size({cell, cell});
  }
  set_cell_count(count);
}

std::vector<widget_gl*> multipreview_widget::get_cells() const {
  std::vector<widget_gl*> cells;
  for (item* it : items_)
    if (it->get_type() == static_cast<std::int32_t>(item_type::widget_gl)) cells.push_back(static_cast<widget_gl*>(it));
  return cells;
}

}  // namespace ulra::tolvi
