#include <GL/glew.h>

#include <algorithm>
#include <charconv>

#include "ulra/gl/gfx.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/multipreview_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget_gl.h"

namespace ulra::tolvi {

std::string preview_caption(ivec2 picture_size, double rate) {
  std::string caption = std::to_string(picture_size.x) + "x" + std::to_string(picture_size.y);
  if (rate > 0) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, rate).ptr;
    caption += "@";
    caption.append(text, end);
  }
  return caption;
}

void multipreview_widget::draw_preview(gl::texture* texture, ivec2 picture_size, double rate,
                                       const std::string& name, std::int32_t number, std::int32_t cell_index,
                                       bool marked) {
  const std::vector<widget_gl*> cells = get_cells();
  if (cells.empty() || cell_index < 0 || cell_index >= static_cast<std::int32_t>(cells.size())) return;
  widget_gl* cell = cells[static_cast<std::size_t>(cell_index)];
  cell->set_str_id(std::to_string(number), false, true);
  cell->set_size(cell_size_);
  // Only a cell that shows in the widget's visible, scrolled area.
  const ivec2 p{cell->get_position().x + cell->get_offset().x, cell->get_position().y + cell->get_offset().y};
  const ivec2 s = get_size();
  if (p.x >= s.x || p.y >= s.y || p.x + cell->get_width() <= 0 || p.y + cell->get_height() <= 0) return;

  tolvi_interface* root = tolvi_interface::instance();
  const bool valid = texture && texture->is_valid();
  if (!cell->begin_drawing(true, valid ? texture->get_format() : GL_RGB8)) return;
  const ivec2 area = cell->get_content_size();
  const auto cw = static_cast<float>(area.x), ch = static_cast<float>(area.y);

  if (valid) {
    const program_kind previous = root->get_bound_program_kind();
    root->bind_texture_program(texture);
    root->draw_scaled_color(colour_mode::ignore_colour, 1.0, 1.0, true);
    const auto tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    if ((downscale_mode_ == 1 || downscale_mode_ == 2) && (cw < tw || ch < th)) {
      root->set_tex_kernel(cw < tw ? tw / cw : 1.0f, ch < th ? th / ch : 1.0f, static_cast<float>(downscale_mode_));
    }
    // Fitted into the cell keeping the picture's aspect ratio, centred.
    float w = cw, h = ch;
    if (tw > 0 && th > 0) {
      if (cw / ch > tw / th) w = ch * tw / th;
      else h = cw * th / tw;
    }
    texture->draw((cw - w) / 2, (ch - h) / 2, w, h);
    root->set_tex_kernel(0, 0, 0);
    root->bind_program(previous);
  }

  if (preview_texts_.size() < cells.size()) preview_texts_.resize(cells.size());
  auto& texts = preview_texts_[static_cast<std::size_t>(cell_index)];
  // The texts invert what lies below them, so they read on any picture.
  const bool premultiplied = root->get_sdf_premultiplied();
  root->set_sdf_premultiplied(true);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
  font_manager* fonts = font_manager::instance();
  const font_descriptor& font = get_font();
  const auto line = static_cast<float>(fonts->line_height(font));
  if (show_names_) root->draw_text(texts[0], 5, 5 + line, name, 1.0f, font);
  if (show_captions_) {
    const std::string caption = preview_caption(picture_size, rate);
    root->draw_text(texts[1], cw - 5 - static_cast<float>(fonts->text_width(caption, font)), ch - 5, caption, 1.0f,
                    font);
  }
  glDisable(GL_BLEND);
  root->set_sdf_premultiplied(premultiplied);

  auto& gfx = gl::GFX::instance();
  gfx.set_line_width(marked ? 2.0f : 1.0f);
  marked ? glColor4f(1, 0, 0, 1) : glColor4f(1, 1, 1, 1);
  gfx.draw_line(0.5, 0.5, cw - 0.5, 0.5);
  gfx.draw_line(cw - 0.5, 0.5, cw - 0.5, ch - 0.5);
  gfx.draw_line(cw - 0.5, ch - 0.5, 0.5, ch - 0.5);
  gfx.draw_line(0.5, ch - 0.5, 0.5, 0.5);
  gfx.set_line_width(1.0f);
  glColor4f(1, 1, 1, 1);
  cell->end_drawing();
}

}  // namespace ulra::tolvi
