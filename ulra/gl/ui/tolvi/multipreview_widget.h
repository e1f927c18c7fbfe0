#pragma once
// A grid of GL widgets that show pictures side by side (inputs, outputs,
// media previews): the cells are laid out as a grid by the container's
// layout, all carry the grid's cell id, and the root's preview drawing
// renders one picture with its name and size caption into each.
//
// Ownership: the grid owns its cells, like any container its children.
// Thread contract: UI thread; drawing on the toolkit's draw thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi {

class widget_gl;

class multipreview_widget : public widget {
 public:
  static constexpr std::int32_t type_number = 47;
  // A grid larger than this is refused: every cell owns a frame buffer and a
  // picture.
  static constexpr std::int32_t max_cell_count = 1024;

  // A resizable widget at (0, 0) laying its cells out as a grid, cells of
  // 150 by 150, names and captions shown.
  multipreview_widget(const std::string& label, std::int32_t id, std::int32_t cell_id, bool visible,
                      bool has_title_bar, bool fixed);

  std::int32_t get_type() const override { return type_number; }

  // Stores the size new cells get (the preview drawing sizes the others);
  // a change relays the grid out.
  void set_cell_size(ivec2 size);
  ivec2 get_cell_size() const { return cell_size_; }
  // Keeps the first `count` cells, deleting the rest, or appends cells
  // until there are `count`; nothing for a negative count or the current
  // one. A count above `max_cell_count` is reported and nothing changes.
  void set_cell_count(std::int32_t count);
  // Sizes the grid to (width, height) and, for a positive count, picks the
  // largest square cell that lets ceil(sqrt(count)) columns and rows fit
  // with their gaps; then `set_cell_count` (count).
  void fit_cells(std::int32_t count, std::int32_t width, std::int32_t height);
  std::vector<widget_gl*> get_cells() const;
  std::int32_t get_cell_id() const { return cell_id_; }

  void set_show_names(bool flag) { show_names_ = flag; }
  bool get_show_names() const { return show_names_; }
  void set_show_captions(bool flag) { show_captions_ = flag; }
  bool get_show_captions() const { return show_captions_; }
  // How pictures larger than their cell are read: 0 plain, 1 box filter,
  // 2 maximum.
  void set_downscale_mode(std::int32_t mode) { downscale_mode_ = mode; }
  std::int32_t get_downscale_mode() const { return downscale_mode_; }

  // --- drawing (multipreview_draw_impl.cpp) ---
  // Renders one picture into cell `cell_index` (named by `number` as its
  // string id and sized to the cell size): fitted and centred keeping its
  // aspect ratio (downscaled as `downscale_mode` says), the name at the top
  // left and the caption (`preview_caption`) at the bottom right inverting
  // what lies below, and an outline, red and thicker when `marked`. Nothing
  // for a missing cell; only a cell in the visible, scrolled area is drawn.
  // Runs on the draw thread with a context current.
  void draw_preview(gl::texture* texture, ivec2 picture_size, double rate, const std::string& name,
                    std::int32_t number, std::int32_t cell_index, bool marked);

 private:
  std::int32_t cell_id_;
  ivec2 cell_size_{150, 150};
  bool show_names_ = true;
  bool show_captions_ = true;
  std::int32_t downscale_mode_ = 0;
  // --- drawing ---
  // The laid-out name and caption of each cell, by cell index.
  std::vector<std::array<text_cache, 2>> preview_texts_;
};

// "<width>x<height>", followed by "@<rate>" when the rate is positive.
std::string preview_caption(ivec2 picture_size, double rate);

}  // namespace ulra::tolvi
