#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "ulra/assert.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gfx.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/string_utils.h"
#include "ulra/system/png_file.h"
#include "ulra/timing/clock.h"

namespace ulra::tolvi {

namespace {

constexpr float fade_ms = 300.0f;
constexpr skin_type title_bar_skin = 7;
constexpr skin_type resize_grip_skin = 41;

void fill(double x, double y, double w, double h) { gl::GFX::instance().draw_rectangle(x, y, w, h); }

// Window pixels as GL integers; positions read from a damaged file may lie
// far outside any window, and converting those would be undefined.
std::int32_t pixel(double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); }

// A child's origin: the sum kept in range for the same reason.
std::int32_t offset_sum(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, -1'000'000'000, 1'000'000'000));
}

// Draws a skin picture with the program its texture needs, putting back the
// program kind found.
void draw_picture(tolvi_interface* root, gl::texture* picture, const rgba& colour, colour_mode mode, float opacity,
                  double brightness, float x, float y, float w, float h) {
  const program_kind previous = root->get_bound_program_kind();
  root->bind_texture_program(picture);
  root->set_draw_color(colour, mode, opacity, brightness, false);
  picture->draw(x, y, w, h);
  root->bind_program(previous);
}

}  // namespace

bool container::is_active() const {
  if (parent_) return false;
  const tolvi_interface* root = tolvi_interface::instance();
  if (const container* box = root->get_front_message_box()) return box == this;
  return root->get_front_container() == this;
}

void container::init_draw(ivec2, float) {
  background_buffer_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>>(true);
  background_buffer_->init(5, GL_STREAM_DRAW);
}

void container::refresh(ivec2 origin, float opacity) {
  item::refresh(origin, opacity);
  if (refresh_once_ && draw_cache_) draw_cache_->make_shared_texture();
}

std::array<double, 2> container::to_window(double x, double y) const {
  const tolvi_interface* root = tolvi_interface::instance();
  const double cx = root->get_width() / 2, cy = root->get_height() / 2;
  const ivec2 so = root->get_scale_offset();
  const double scale = zoomable_ ? std::max(0.1, static_cast<double>(root->get_zoom(true)))
                                 : std::max(1.0, static_cast<double>(root->get_ui_scale()));
  const ivec2 pan = zoomable_ ? root->get_pan() : ivec2{};
  const double extra = scale != 1.0 ? 1.0 : 0.0;
  return {(x + so.x + pan.x - cx) * scale + cx + extra, (y + so.y + pan.y - cy) * scale + cy + extra};
}

std::array<double, 2> container::from_window(double x, double y) const {
  const tolvi_interface* root = tolvi_interface::instance();
  const double cx = root->get_width() / 2, cy = root->get_height() / 2;
  const ivec2 so = root->get_scale_offset();
  const double scale = zoomable_ ? std::max(0.1, static_cast<double>(root->get_zoom(true)))
                                 : std::max(1.0, static_cast<double>(root->get_ui_scale()));
  const ivec2 pan = zoomable_ ? root->get_pan() : ivec2{};
  const double extra = scale != 1.0 ? 1.0 : 0.0;
  return {(x - extra - cx) / scale + cx - so.x - pan.x, (y - extra - cy) / scale + cy - so.y - pan.y};
}

void container::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, label_.empty() ? "container::on_draw()" : label_.c_str());
  if (!is_shown() && opacity_ <= 0.0f) return;

  tolvi_interface* root = tolvi_interface::instance();
  visibility_time_ = std::max(visibility_time_, root->get_ui_shown_time());
  const auto now = static_cast<std::uint64_t>(timing::get_time_ms());
  const float t = static_cast<float>(now > visibility_time_ ? now - visibility_time_ : 0);
  const bool shown = is_shown() && !collapsed_;
  if (!shown && opacity_ > 0.0f) {
    opacity_ = std::max(0.0f, 1.0f - t / fade_ms);
  } else if (shown && opacity_ < 1.0f) {
    opacity_ = std::min(1.0f, t / fade_ms);
  }
  if (has_title_bar_ && title_bar_size_.x < size_.x) title_bar_size_.x = size_.x;

  if (!refresh_once_ || opacity_ < 0.99f) {
    container_draw(origin, opacity);
    return;
  }
  if (!has_cached_picture()) {
    draw_and_capture(origin, opacity);
    return;
  }
  // The picture already holds the brightness it was drawn with.
  const float brightness = root->get_brightness();
  root->set_brightness(1.0f);
  const double z = zoomable_ ? std::max(0.1, static_cast<double>(root->get_zoom(true)))
                             : std::max(1.0, static_cast<double>(root->get_ui_scale()));
  draw_cache_->set_flip_y(true);  // its rows were read bottom first
  // Only the draw's opacity applies to the replayed picture.
  draw_picture(root, draw_cache_.get(), {1.0, 0.0, 0.0, 1.0}, colour_mode::ignore_colour, opacity, 1.0,
               static_cast<float>(origin.x), static_cast<float>(origin.y),
               static_cast<float>(draw_cache_->width() / z), static_cast<float>(draw_cache_->height() / z));
  root->set_brightness(brightness);
}

void container::draw_and_capture(ivec2 origin, float opacity) {
  const tolvi_interface* root = tolvi_interface::instance();
  const ivec2 s = get_size();
  const auto a = to_window(origin.x, origin.y);
  const auto b = to_window(static_cast<double>(origin.x) + s.x, static_cast<double>(origin.y) + s.y);
  const std::int32_t x0 = pixel(std::max(0.0, a[0]));
  const std::int32_t y0 = pixel(std::max(0.0, a[1]));
  const std::int32_t x1 = pixel(std::min<double>(root->get_width(), b[0]));
  const std::int32_t y1 = pixel(std::min<double>(root->get_height(), b[1]));
  container_draw(origin, opacity);
  const std::int32_t w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return;
  if (!draw_cache_) draw_cache_ = std::make_unique<gl::texture_rectangle>();
  draw_cache_->read_gl_buffer(x0, root->get_height() - y1, w, h, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
}

void container::fill_rounded(ivec2 position, const rgba& colour) {
  const ivec2 s = get_size();
  const double x = position.x, y = position.y, w = s.x, h = s.y;
  const auto r = static_cast<std::int32_t>(0.15 * w);
  glEnable(GL_STENCIL_TEST);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glStencilFunc(GL_NEVER, 1, 255);
  glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
  glStencilMask(255);
  glClear(GL_STENCIL_BUFFER_BIT);
  fill(x + r, y, w - 2 * r, h);
  fill(x, y + r, w, h - 2 * r);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0);
  glStencilFunc(GL_EQUAL, 1, 255);
  glColor4d(colour.r, colour.g, colour.b, colour.a);
  fill(x, y, w, h);
  glDisable(GL_STENCIL_TEST);
  glStencilMask(255);
  if (r <= 0) return;
  auto& gfx = gl::GFX::instance();
  const auto ix = static_cast<std::int32_t>(x), iy = static_cast<std::int32_t>(y);
  const auto iw = static_cast<std::int32_t>(w), ih = static_cast<std::int32_t>(h);
  gfx.fill_sector(ix + iw - r, iy + r, r, 10, 0, 90);
  gfx.fill_sector(ix + r, iy + r, r, 10, 90, 180);
  gfx.fill_sector(ix + r, iy + ih - r, r, 10, 180, 270);
  gfx.fill_sector(ix + iw - r, iy + ih - r, r, 10, 270, 360);
}

void container::draw_children(ivec2 origin, float opacity) {
  if (items_.empty()) return;
  const ivec2 s = get_size();
  double vx0 = 0, vy0 = 0, vx1 = s.x, vy1 = s.y;
  if (glIsEnabled(GL_SCISSOR_TEST)) {
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    const double height = tolvi_interface::instance()->get_height();
    const auto a = from_window(box[0], height - (box[1] + box[3]));
    const auto b = from_window(box[0] + box[2], height - box[1]);
    vx0 = a[0] - origin.x;
    vy0 = a[1] - origin.y;
    vx1 = b[0] - origin.x;
    vy1 = b[1] - origin.y;
  }
  // Read afresh at every step: a child's drawing that removes items must not
  // make the walk read freed memory.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    item* child = items_[i];
    if (!child->visible_) continue;
    const ivec2 p{offset_sum(child->position_.x, child->offset_.x), offset_sum(child->position_.y, child->offset_.y)};
    const ivec2 cs = child->get_size();
    if (p.x > vx1 || p.y > vy1 || static_cast<double>(p.x) + cs.x < vx0 || static_cast<double>(p.y) + cs.y < vy0)
      continue;
    child->draw({offset_sum(origin.x, p.x), offset_sum(origin.y, p.y)}, child->enabled_ ? opacity : opacity * 0.5f);
  }
}

void container::draw_title_button(skin_type type, skin_state state, bool pressed, ivec2 origin, float opacity,
                                  std::int32_t& offset) {
  const std::int32_t x = offset;
  offset += button_size_.x;
  tolvi_interface* root = tolvi_interface::instance();
  gl::texture* picture = root->get_skin().get_texture(type, state).second;
  if (!picture || !picture->is_valid()) return;
  // Darker while pressed, and again while the pointer is over it.
  double brightness = pressed ? 0.8 : 1.0;
  if (hovered_) {
    const ivec2 pointer = root->get_mouse_position();
    const ivec2 at = get_absolute_position();
    const std::int32_t px = pointer.x - at.x, py = pointer.y - at.y;
    if (px >= title_bar_size_.x - x && px <= title_bar_size_.x - x + button_size_.x && py >= 0 &&
        py <= button_size_.y)
      brightness -= 0.2;
  }
  draw_picture(root, picture, {1, 1, 1, 1}, colour_mode::ignore_colour, opacity, brightness,
               static_cast<float>(origin.x + title_bar_size_.x - x), static_cast<float>(origin.y),
               static_cast<float>(button_size_.x), static_cast<float>(button_size_.y));
}

void container::container_draw(ivec2 origin, float opacity) {
  const ivec2 s = get_size();
  if (s.x < 1 || s.y < 1) return;
  tolvi_interface* root = tolvi_interface::instance();
  const double ox = origin.x, oy = origin.y, W = s.x, H = s.y;
  const double T = has_title_bar_ ? title_bar_size_.y : 0;
  const double TW = title_bar_size_.x;
  const float a = std::min(opacity, opacity_);
  const float ta = is_shown() ? opacity : a;
  const bool active = is_active();

  // 1. Background; the upper half of the title bar stays uncovered.
  if (!collapsed_ && (has_title_bar_ || draw_background_)) {
    rgba c = !auto_colour_ ? rgba{0.1 * first_colour_.r, 0.1 * first_colour_.g, 0.1 * first_colour_.b, 1}
             : active      ? rgba{0.1 * root->ui_colour(0).r, 0.1 * root->ui_colour(0).g, 0.1 * root->ui_colour(0).b, 1}
                           : rgba{0.1, 0.1, 0.1, 1};
    c.a = a * root->get_alpha();
    root->set_draw_color(c, colour_mode::pure_colour, 1.0, 1.0, false);
    if (skin_type_ == 207) {
      fill_rounded({origin.x, static_cast<std::int32_t>(oy + T / 2)}, c);
    } else if (background_buffer_) {
      const auto r = static_cast<float>(c.r), g = static_cast<float>(c.g), b = static_cast<float>(c.b),
                 al = static_cast<float>(c.a);
      const auto x0 = static_cast<float>(ox), x1 = static_cast<float>(ox + W);
      const auto y0 = static_cast<float>(oy + T / 2), y1 = static_cast<float>(oy + H);
      if (gl::gl_vertex_c4f_v2f* v = background_buffer_->map_buffer()) {
        v[0] = {r, g, b, al, x0, y0};
        v[1] = {r, g, b, al, x0, y1};
        v[2] = {r, g, b, al, x1, y0};
        v[3] = {r, g, b, al, x1, y1};
      }
      background_buffer_->unmap_buffer();
      background_buffer_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    }
  }

  // 2. Children, clipped to the content area.
  if (!collapsed_) {
    const double p = std::min(margin_, 1);
    const auto a0 = to_window(ox + p, oy + T + p);
    const auto a1 = to_window(ox - p + W, oy - p + H);
    const auto height = static_cast<double>(root->get_height());
    std::int32_t cx0 = pixel(a0[0]), cx1 = pixel(a1[0]);
    std::int32_t cy0 = pixel(height - a1[1]), cy1 = pixel(height - a0[1]);
    GLint previous[4];
    glGetIntegerv(GL_SCISSOR_BOX, previous);
    const bool was_on = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    GLint outer[4] = {previous[0], previous[1], previous[2], previous[3]};
    if (!was_on || unbounded_) {
      outer[0] = 0;
      outer[1] = 0;
      outer[2] = root->get_width();
      outer[3] = root->get_height();
    }
    cx0 = std::max(cx0, outer[0]);
    cy0 = std::max(cy0, outer[1]);
    cx1 = std::min(cx1, outer[0] + outer[2]);
    cy1 = std::min(cy1, outer[1] + outer[3]);
    if (cx1 > cx0 && cy1 > cy0) {
      glScissor(cx0, cy0, cx1 - cx0, cy1 - cy0);
      glEnable(GL_SCISSOR_TEST);
      draw_children(origin, a);
    }
    glScissor(outer[0], outer[1], outer[2], outer[3]);
    was_on ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
  }

  // 3. The overlay.
  if (overlay_) overlay_->draw({origin.x + overlay_->position_.x, origin.y + overlay_->position_.y}, a);

  // 4. The shown scroll bars.
  draw_scroll_bars(origin, a * 0.2f);

  // 5. The frame of the active window, or of a container with its own.
  if ((!parent_ && active) || own_frame_colour_) {
    rgba c = own_frame_colour_ ? frame_colour_ : rgba{root->ui_colour(1).r, root->ui_colour(1).g, root->ui_colour(1).b, 0.5};
    c.a *= opacity_;
    root->set_draw_color(c, colour_mode::colour, opacity, 1.0, false);
    fill(ox, oy, 1, H);
    fill(ox + 1, oy + H - 1, W - 2, 1);
    fill(ox + W - 1, oy, 1, H);
    fill(ox + 1, oy, W - 2, 1);
    root->draw_scaled_color(colour_mode::blend_keep_white, opacity, 1.0, false);
  }

  // 6. The title bar.
  if (has_title_bar_) {
    if (!parent_ && active) {
      const rgba& c0 = root->ui_colour(0);
      root->set_draw_color({0.4 * c0.r, 0.4 * c0.g, 0.4 * c0.b, ta}, colour_mode::colour, a, 1.0, false);
      fill(ox, oy, TW, T);
      const rgba& c1 = root->ui_colour(1);
      const rgba& c2 = root->ui_colour(2);
      // Only the colour mode and the opacity matter for the gradient's
      // program state; the vertices carry their own colours.
      root->set_draw_color({1, 1, 1, 1}, colour_mode::colour, a, 1.0, false);
      glBegin(GL_QUADS);
      glColor4d(0.8 * c1.r, 0.8 * c1.g, 0.8 * c1.b, c1.a * opacity);
      glVertex2d(ox, oy);
      glColor4d(0.8 * c1.r, 0.8 * c1.g, 0.8 * c1.b, opacity);
      glVertex2d(ox, oy + T);
      glColor4d(0.8 * c2.r, 0.8 * c2.g, 0.8 * c2.b, opacity);
      glVertex2d(ox + W, oy + T);
      glColor4d(0.8 * c2.r, 0.8 * c2.g, 0.8 * c2.b, c2.a * opacity);
      glVertex2d(ox + W, oy);
      glEnd();
    } else if (gl::texture* bar = root->get_skin()
                                      .get_texture(title_bar_skin,
                                                   active || dragging_ ? skin_state::selected : skin_state::free)
                                      .second) {
      if (plain_title_) {
        root->set_draw_color({0.26, 0.26, 0.26, 1}, colour_mode::pure_colour, ta, 1.0, false);
        fill(ox, oy, TW, T);
      } else {
        draw_picture(root, bar, {1, 1, 1, 1}, colour_mode::blend, ta, parent_ ? 0.55 : 0.485,
                     static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(TW), static_cast<float>(T));
      }
    }
    font_manager* fonts = font_manager::instance();
    const std::int32_t line = fonts->line_height(font_);
    double text_x = ox + 5;
    if (title_icon_ && title_icon_->is_valid()) {
      draw_picture(root, title_icon_.get(), {1, 1, 1, 1}, colour_mode::ignore_colour, 1.0f, 1.0,
                   static_cast<float>(ox + 5), static_cast<float>(oy + (T - line) / 2), static_cast<float>(line),
                   static_cast<float>(line));
      text_x = ox + line + 10;
    }
    root->draw_text(text_cache_, static_cast<float>(text_x), static_cast<float>(oy + T / 2 + line / 2.0),
                    displayed_label_, ta, font_);
    std::int32_t offset = button_size_.x;
    if (closable_) draw_title_button(close_skin_type_, skin_state::free, close_pressed_, origin, ta, offset);
    if (maximize_button_)
      draw_title_button(11, maximized_ ? skin_state::selected : skin_state::free, maximize_pressed_, origin, ta,
                        offset);
    if (minimizable_)
      draw_title_button(10, collapsed_ ? skin_state::selected : skin_state::free, minimize_pressed_, origin, ta,
                        offset);
    if (unfold_enabled_)
      draw_title_button(folded_ ? 144 : 145, skin_state::free, unfold_pressed_, origin, ta, offset);
    if (help_button_) draw_title_button(229, skin_state::free, help_pressed_, origin, ta, offset);
  }

  // 7. The resize grip, mirrored into its corner.
  if (visible_ && !collapsed_ && resizable_) {
    gl::texture* grip =
        root->get_skin().get_texture(resize_grip_skin, hovered_ ? skin_state::hover : skin_state::free).second;
    if (grip && grip->is_valid()) {
      const auto gw = static_cast<float>(button_size_.x - 4), gh = static_cast<float>(button_size_.y - 4);
      const auto bw = static_cast<float>(button_size_.x), bh = static_cast<float>(button_size_.y);
      const auto fx = static_cast<float>(ox), fy = static_cast<float>(oy);
      const auto fw = static_cast<float>(W), fh = static_cast<float>(H);
      float x = fx + fw + 2 - bw, y = fy + fh + 2 - bh, w = gw, h = gh;
      switch (grip_corner_) {
        case 8: x = fx + gw; y = fy + fh + 2 - bh; w = -gw; break;  // mirrored left to right
        case 2: x = fx + gw; y = fy + gh; w = -gw; h = -gh; break;  // both ways
        case 4: x = fx + fw + 2 - bw; y = fy + gh; h = -gh; break;  // top to bottom
        default: break;
      }
      const double brightness = (resizing_ ? 0.8 : 0.6) + (resize_hover_ ? 0.2 : 0.0);
      if (grip_corner_ == 2 || grip_corner_ == 4 || grip_corner_ == 8 || grip_corner_ == 10) {
        if (resizing_)
          draw_picture(root, grip, tolvi_interface::get_accent_colour(), colour_mode::blend, a, brightness, x, y, w, h);
        else
          draw_picture(root, grip, {1, 1, 1, 1}, colour_mode::ignore_colour, a, brightness, x, y, w, h);
      }
    }
  }
}

status_t container::save_image(const std::string& prefix) {
  const std::string path = prefix + "_" + string_utils::replace_all(string_utils::replace_all(label_, "/", "_"), " ", "_") + ".png";
  const ivec2 s = get_size();
  if (s.x <= 0 || s.y <= 0) return {1, "Cannot save an empty container as \"" + path + "\"."};
  // A size read from a damaged file must not allocate gigabytes here.
  GLint max_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  if (s.x > max_side || s.y > max_side || static_cast<std::int64_t>(s.x) * s.y > 64ll * 1024 * 1024)
    return {1, "The container is too large for a picture: \"" + path + "\"."};
  // The clip rectangles map through the root's window: for the picture the
  // window is the container alone, unscaled and unzoomed, so nothing inside
  // it is clipped away.
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 window = root->get_window_size();
  const float ui_scale = root->get_ui_scale(), zoom = root->get_zoom();
  const ivec2 pan = root->get_pan();
  root->set_ui_scale(1.0f);
  root->set_zoom(1.0f);
  root->set_pan({});
  root->resize(s.x, s.y);
  gl::texture_rectangle target;
  target.put_data(s.x, s.y, nullptr, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);
  gl::framebuffer fb(0, true);
  fb.bind();
  fb.attach(target);
  fb.push_viewport(0, 0, s.x, s.y);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, s.x, s.y, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  update_layout();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw({0, 0}, 1.0f);
  picture<std::uint8_t, 3> pixels(s.x, s.y);
  gl::read_pixels(0, 0, s.x, s.y, GL_RGB, pixels);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  fb.pop_viewport();
  fb.unbind();
  root->set_pan(pan);
  root->set_zoom(zoom);
  root->set_ui_scale(ui_scale);
  root->resize(window.x, window.y);
  return system::save_png(path, pixels, true);
}

}  // namespace ulra::tolvi
