#include <GL/glew.h>

#include <istream>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/icon.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

// A handle of the same kind as `source` sharing its image.
std::unique_ptr<gl::texture> view_of(const gl::texture& source) {
  std::unique_ptr<gl::texture> view;
  if (gl::is_rectangle_texture(source)) view = std::make_unique<gl::texture_rectangle>();
  else view = std::make_unique<gl::texture_2d>();
  view->share_handle_of(source);
  return view;
}

}  // namespace

icon::icon(const std::string& label, std::int32_t id)
    : item(label, id), texture_(std::make_unique<gl::texture_2d>()) {}

icon::icon(const icon& other)
    : item(other),
      texture_(view_of(*other.texture_)),
      texture_source_(other.texture_source_),
      texture_flag_(other.texture_flag_),
      keep_aspect_(other.keep_aspect_),
      filter_mode_(other.filter_mode_) {}

icon::~icon() = default;

void icon::take_view(const gl::texture* texture) {
  // A provider hands a texture every frame: the handle held is reused when
  // it is of the same kind, so drawing allocates nothing.
  if (texture && texture_ && gl::is_rectangle_texture(*texture) == gl::is_rectangle_texture(*texture_)) {
    texture_->share_handle_of(*texture);
    return;
  }
  if (!texture && texture_ && !texture_->block()) return;
  if (texture) texture_ = view_of(*texture);
  else texture_ = std::make_unique<gl::texture_2d>();
}

void icon::set_texture(const gl::texture& texture, bool resize) {
  take_view(&texture);
  if (resize && has_picture()) set_size(texture_->width(), texture_->height());
}

bool icon::has_picture() const {
  return texture_ && texture_->is_valid() && texture_->width() > 0 && texture_->height() > 0;
}

std::array<float, 4> icon::fitted_rectangle(float w, float h, float tw, float th) {
  if (tw <= 0.0f || th <= 0.0f) return {0.0f, 0.0f, w, h};
  if (th <= tw) {
    if (h < th / tw * w) {
      const float fw = tw / th * h;
      return {(w - fw) / 2.0f, 0.0f, fw, h};
    }
    const float fh = th / tw * w;
    return {0.0f, (h - fh) / 2.0f, w, fh};
  }
  if (w < tw / th * h) {
    const float fh = th / tw * w;
    return {0.0f, (h - fh) / 2.0f, w, fh};
  }
  const float fw = tw / th * h;
  return {(w - fw) / 2.0f, 0.0f, fw, h};
}

void icon::init_draw(ivec2, float) {
  vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_v2f>>(false);
  vertices_->init(8, GL_STREAM_DRAW);
}

void icon::refresh(ivec2 origin, float opacity) {
  item::refresh(origin, opacity);
  build_geometry(origin);
}

void icon::build_geometry(ivec2 origin) {
  if (!vertices_ || has_picture()) return;
  gl::gl_vertex_v2f* v = vertices_->map_buffer();
  if (v) {
    const float x = static_cast<float>(origin.x), y = static_cast<float>(origin.y);
    const float w = static_cast<float>(size_.x), h = static_cast<float>(size_.y);
    v[0] = {x, y + h};
    v[1] = {x, y};
    v[2] = {x + w, y + h};
    v[3] = {x + w, y};
    v[4] = {x + 1, y + h - 1};
    v[5] = {x + 1, y + 1};
    v[6] = {x + w - 1, y + h - 1};
    v[7] = {x + w - 1, y + 1};
  }
  vertices_->unmap_buffer();
}

void icon::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "icon::on_draw()");
  tolvi_interface* root = tolvi_interface::instance();
  if (texture_source_) {
    take_view(texture_source_());
    // The geometry was built for the picture the icon had before.
    build_geometry(origin);
  }
  const float x = static_cast<float>(origin.x), y = static_cast<float>(origin.y);
  const float w = static_cast<float>(size_.x), h = static_cast<float>(size_.y);
  if (has_picture()) {
    const program_kind previous = root->get_bound_program_kind();
    root->bind_texture_program(texture_.get());
    root->set_draw_color(root->ui_colour(0), colour_mode::ignore_colour, opacity, 1.0, false);
    const float tw = static_cast<float>(texture_->width()), th = static_cast<float>(texture_->height());
    const bool shrink = filter_mode_ != 0 && w > 0.0f && h > 0.0f && (tw > w || th > h);
    if (shrink) root->set_tex_kernel(tw > w ? tw / w : 1.0f, th > h ? th / h : 1.0f, static_cast<float>(filter_mode_));
    if (keep_aspect_) {
      const std::array<float, 4> r = fitted_rectangle(w, h, tw, th);
      texture_->draw(x + r[0], y + r[1], r[2], r[3]);
    } else {
      texture_->draw(x, y, w, h);
    }
    if (shrink) root->set_tex_kernel(0.0f, 0.0f, 0.0f);
    root->bind_program(previous);
    return;
  }
  if (!vertices_) return;
  if (auto_colour_) {
    root->set_draw_color({0.0, 0.0, 0.0, 1.0}, colour_mode::pure_colour, opacity, 1.0, false);
    vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    root->set_draw_color({0.6, 0.6, 0.6, 1.0}, colour_mode::pure_colour, opacity, 1.0, false);
    vertices_->draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
  } else {
    root->set_draw_color(first_colour_, colour_mode::pure_colour, 0.8 * opacity, 1.0, false);
    vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    root->set_draw_color(second_colour_, colour_mode::pure_colour, opacity, 1.0, false);
    vertices_->draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
  }
  if (show_label_ && !label_.empty()) {
    font_manager* fonts = font_manager::instance();
    const std::int32_t tw = fonts->text_width(label_, font_);
    const std::int32_t lh = fonts->line_height(font_);
    root->draw_text(text_cache_, static_cast<float>(origin.x + (size_.x - 2) / 2 - tw / 2),
                    static_cast<float>(origin.y + (size_.y - 2) / 2 + lh / 2), label_, opacity, font_);
  }
}

// --- state in the tag format ---------------------------------------------------

std::ostream& icon::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<icon>\n<icon_item> ";
  item::write_xml(os);
  os << " </icon_item> </icon>\n";
  return os;
}

void icon::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<icon>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  while (r.next(token) && token != "</icon>") {
    if (token == "<icon_item>") {
      item::read_xml(is);
      if (is.good()) r.expect("</icon_item>", __LINE__);
    }
  }
  r.finish(token, "</icon>", __LINE__);
}

}  // namespace ulra::tolvi
