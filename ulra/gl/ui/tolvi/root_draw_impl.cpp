#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "ulra/assert.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gl_buffers.h"
#include "ulra/gl/gfx.h"
#include "ulra/gl/gl_profile.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/state_keeper.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget_gl.h"
#include "ulra/log_stream.h"
#include "ulra/timing/clock.h"

namespace ulra::tolvi {

namespace {

// The multisampling switch last applied to GL, shared by every root and
// context of the process: -1 until the first draw.
std::atomic<int> g_multisampling_applied{-1};

// Graphic-state numbers of the GL layer's state keepers.
constexpr std::uint32_t state_blend = 2;
constexpr std::uint32_t state_depth_test = 3;
constexpr std::uint32_t state_current_colour = 16;
constexpr std::uint32_t state_blend_source = 22;
constexpr std::uint32_t state_blend_destination = 23;

// The tooltip's text: one line in the item's font and the root's text
// colour, 4 pixels in from the left.
class tooltip_text : public item {
 public:
  tooltip_text() : item("tooltip label", invalid_id) {}
  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::label); }
  void set_text(const std::string& text) {
    text_ = text;
    const std::int32_t line = font_manager::instance()->line_height(font_);
    set_size(font_manager::instance()->text_width(text, font_) + 8, line + 4);
  }
  void on_draw(ivec2 origin, float opacity) override {
    const std::int32_t line = font_manager::instance()->line_height(font_);
    tolvi_interface::instance()->draw_text(text_cache_, static_cast<float>(origin.x + 4),
                                           static_cast<float>(origin.y + get_height() / 2 + line / 2), text_,
                                           opacity, font_);
  }

 private:
  std::string text_;
};

constexpr std::uint64_t tooltip_delay_ms = 500;

void set_gain(gl::program* p, float gain) {
  if (p && p->is_valid_glsl())
    p->set_1f(static_cast<std::int32_t>(ui_parameter::global_brightness), "global_brightness", gain);
}

}  // namespace

void tolvi_interface::set_ui_shown(bool shown) {
  ui_shown_ = shown;
  ui_shown_time_ = static_cast<std::uint64_t>(timing::get_time_ms());
}

void tolvi_interface::resize(std::int32_t width, std::int32_t height) {
  width_ = width;
  height_ = height;
  set_ui_scale(ui_scale_);
  if (menu_bar_) {
    menu_bar_->set_size(static_cast<std::int32_t>(std::ceil(static_cast<float>(width) / ui_scale_)) + 1,
                        menu_bar_->get_height());
  }
  if (status_bar_) {
    // The window's bottom edge in unzoomed UI pixels.
    const auto bottom = static_cast<std::int32_t>(static_cast<float>(height - height / 2) / ui_scale_ +
                                                  static_cast<float>(height / 2 - scale_offset_.y));
    status_bar_->set_position(0, bottom - status_bar_->get_height());
    status_bar_->set_size(static_cast<std::int32_t>(std::ceil(static_cast<float>(width) / ui_scale_)),
                          status_bar_->get_height());
  }
}

ivec2 tolvi_interface::ui_to_window(ivec2 p) const {
  const double cx = width_ / 2, cy = height_ / 2;
  const double product = static_cast<double>(zoom_) * ui_scale_;
  const double z = std::max(0.1, product);
  const std::int32_t extra = product != 1.0 ? 1 : 0;
  // Far-away positions (a damaged file) stay convertible.
  auto to_int = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
  return {to_int((static_cast<double>(p.x) + scale_offset_.x + pan_.x - cx) * z + cx) + extra,
          to_int((static_cast<double>(p.y) + scale_offset_.y + pan_.y - cy) * z + cy) + extra};
}

void tolvi_interface::set_suspended(bool flag) {
  suspended_ = flag;
  if (!flag) return;
  for (container* c : top_containers_) c->set_opacity(0.0f);
  for (container* c : message_boxes_) c->set_opacity(0.0f);
}

void tolvi_interface::set_brightness(float brightness) {
  if (!ULRA_ASSERT(std::isfinite(brightness) && brightness >= 0.0f)) return;
  brightness_ = brightness;
  const float gain = get_brightness_gain();
  set_gain(rectangle_program_.get(), gain);
  set_gain(texture_program_.get(), gain);
}

void tolvi_interface::set_alpha(float value) {
  if (!ULRA_ASSERT(!std::isnan(value))) return;
  alpha_ = std::clamp(value, 0.0f, 1.0f);
}

float tolvi_interface::next_dim(float dim, bool modal) {
  if (modal) return dim < 0.7f ? dim + 0.1f : dim;
  return dim > 0.0f ? std::max(0.0f, dim - 0.1f) : dim;
}

void tolvi_interface::set_skin_folder(const std::string& folder) {
  skin_.load(folder);
  const font_descriptor product = font_manager::instance()->default_font();
  default_font_ = {product.name, product.size, 1.0f, false};
  font_manager::instance()->set_default_font(default_font_);
  load_ui_programs();
}

void tolvi_interface::push_layer_projection(bool zoomed) const {
  const auto cx = static_cast<double>(width_ / 2), cy = static_cast<double>(height_ / 2);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width_, height_, 0, -1, 1);
  glTranslated(cx, cy, 0);
  if (zoomed) glScaled(zoom_, zoom_, 1);
  glScaled(ui_scale_, ui_scale_, 1);
  glTranslated(-cx, -cy, 0);
  glTranslated(scale_offset_.x, scale_offset_.y, 0);
  if (zoomed) glTranslated(pan_.x, pan_.y, 0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void tolvi_interface::draw() {
  gl::gl_profile_scope profile("tolvi_interface::draw()", gl::gl_profile_scope::named);
  gl::debug_group_scope group(0, "tolvi_interface::draw()");
  gl::state_keeper colour(state_current_colour);
  ++frame_counter_;

  // Callbacks queued outside an input message are a contract breach, but
  // they are operator actions: they are reported and still run.
  ULRA_ASSERT(internal_events_.empty());
  process_events();
  if (suspended_) return;

  glDisable(GL_LIGHTING);
  const int applied = g_multisampling_applied.load();
  if (applied < 0 || (applied != 0) != multisampling_) {
    if (applied >= 0) multisampling_ ? glEnable(GL_MULTISAMPLE) : glDisable(GL_MULTISAMPLE);
    g_multisampling_applied.store(multisampling_ ? 1 : 0);
  }

  gl::state_keeper depth(state_depth_test), blend(state_blend), source(state_blend_source),
      destination(state_blend_destination);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  bind_program(program_kind::texture_2d);

  // The containers behind a modal box darken by `dim`; the gain above 1
  // stays.
  dim_ = next_dim(dim_, modal_);
  const float passes_gain = (1.0f - dim_) * get_brightness_gain();
  set_gain(rectangle_program_.get(), passes_gain);
  set_gain(texture_program_.get(), passes_gain);

  // Vertex buffers dropped since the last frame (anywhere, any thread) are
  // deleted here, where a context is current.
  gl::gl_vbo::delete_pending();
  push_layer_projection(true);
  static constexpr const char* layer_names[3] = {"background containers", "normal containers",
                                                 "foreground containers"};
  for (std::int32_t layer = 0; layer < 3; ++layer) {
    gl::debug_group_scope layer_group(0, layer_names[layer]);
    // Drawing code that changes the list (closing a window) must not make
    // the walk read freed memory: the list is read afresh at every step, and
    // the frame allocates nothing for the walk.
    for (std::size_t i = 0; i < top_containers_.size(); ++i) {
      container* c = top_containers_[i];
      if (c->get_layer() != layer) continue;
      gl::debug_group_scope container_group(0, c->get_label().c_str());
      c->draw(c->get_position(), 1.0f);
    }
  }
  set_gain(rectangle_program_.get(), get_brightness_gain());
  set_gain(texture_program_.get(), get_brightness_gain());
  // Message boxes are drawn above the dimmed containers.
  draw_message_boxes();

  if (pop_up_ && pop_up_->is_zoomable()) {
    gl::debug_group_scope pop_up_group(0, "tolvi_interface::draw() - pop up widget");
    pop_up_->draw(pop_up_->get_position(), 1.0f);
  }

  update_and_draw_tooltip();

  if (dragging_) {
    // The dragged thing's picture ends 4 pixels left of the pointer.
    const auto [found, picture] =
        skin_.get_texture(drag_.cursor_skin_type, drop_accepted_ ? skin_state::selected : skin_state::free);
    if (found && picture && picture->is_valid()) {
      const program_kind previous = bound_program_kind_;
      bind_texture_program(picture);
      set_draw_color({1, 1, 1, 1}, colour_mode::ignore_colour, 1.0, 1.0, false);
      const ivec2 p = get_mouse_position();
      picture->draw(static_cast<float>(p.x - 4 - picture->width()), static_cast<float>(p.y),
                    static_cast<float>(picture->width()), static_cast<float>(picture->height()));
      bind_program(previous);
    }
  }

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  push_layer_projection(false);
  if (menu_bar_) menu_bar_->draw(menu_bar_->get_position(), 1.0f);
  if (pop_up_ && !pop_up_->is_zoomable()) pop_up_->draw(pop_up_->get_position(), 1.0f);
  if (status_bar_) status_bar_->draw(status_bar_->get_position(), 1.0f);

  unbind_program();
  if (brightness_ < 1.0f) {
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f - brightness_);
    // The overlay is in window pixels.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width_, height_, 0, -1, 1);
    gl::GFX::instance().draw_rectangle(0, 0, width_, height_);
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void tolvi_interface::draw_to_texture(ivec2 target_size, const std::array<std::int32_t, 4>& rectangle, float opacity,
                                      gl::framebuffer& framebuffer, gl::texture_rectangle& texture) {
  GLint max_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  if (!ULRA_ASSERT(target_size.x > 0 && target_size.y > 0 && target_size.x <= max_side &&
                   target_size.y <= max_side))
    return;
  const ivec2 saved = get_window_size();
  resize(target_size.x, target_size.y);
  framebuffer.bind();
  texture.ensure_size(target_size.x, target_size.y, GL_RGB8);
  framebuffer.attach(texture);
  framebuffer.push_viewport(0, 0, target_size.x, target_size.y);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw();
  framebuffer.pop_viewport();
  framebuffer.unbind();
  glClear(GL_DEPTH_BUFFER_BIT);
  // The rows were drawn bottom first; the caller's projection is y down.
  const bool flip = texture.get_flip_y();
  texture.set_flip_y(true);
  glColor4f(1.0f, 1.0f, 1.0f, opacity);
  texture.draw(static_cast<float>(rectangle[0]), static_cast<float>(rectangle[1]), static_cast<float>(rectangle[2]),
               static_cast<float>(rectangle[3]));
  texture.set_flip_y(flip);
  resize(saved.x, saved.y);
}

void tolvi_interface::update_and_draw_tooltip() {
  const auto now = static_cast<std::uint64_t>(timing::get_time_ms());
  if (!tooltip_) {
    tooltip_ = std::make_unique<widget>(" ", invalid_id, true, false, true);
    tooltip_->set_draw_background(true);
    tooltip_->set_own_frame_colour(true);
    tooltip_->set_frame_colour(0.6, 0.6, 0.6, 1.0);
    tooltip_->set_margin(0);
    auto* text = new tooltip_text();
    tooltip_->add_item(text);
    tooltip_label_ = text;
    tooltip_->hide();
    tooltip_time_ = now;
  }
  const bool alt = modifier_keys ? modifier_keys().alt : false;
  if (!tooltip_forced_ && !alt && now - std::min(now, tooltip_time_) <= tooltip_delay_ms) {
    tooltip_->hide();
  } else {
    if (!tooltip_shown_) {
      const std::string text = hover_item_ ? hover_item_->get_tooltip_text() : std::string();
      tooltip_shown_ = true;
      if (text.empty()) {
        // Nothing to show for this rest of the pointer.
        tooltip_->hide();
      } else {
        static_cast<tooltip_text*>(tooltip_label_)->set_text(text);
        tooltip_label_->set_position(0, 0);
        tooltip_->set_size(tooltip_label_->get_size());
        // Below the pointer, kept inside the window (in zoomed UI pixels).
        const ivec2 pointer = get_mouse_position();
        const ivec2 far = window_to_ui({width_, height_});
        ivec2 at{pointer.x, pointer.y + 20};
        if (at.x + tooltip_->get_width() > far.x) at.x = far.x - tooltip_->get_width();
        if (at.y + tooltip_->get_height() > far.y) at.y = far.y - tooltip_->get_height();
        tooltip_->set_position(at);
        tooltip_->show();
      }
    }
    if (!tooltip_forced_ && pointer_state_ != 2) tooltip_->hide();
  }
  tooltip_->draw(tooltip_->get_position(), 1.0f);
}

void tolvi_interface::save_screenshots(bool all) {
  gl::state_keeper depth(state_depth_test), blend(state_blend), source(state_blend_source),
      destination(state_blend_destination);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  bind_program(program_kind::texture_2d);
  draw_scaled_color(colour_mode::blend, 1.0, 1.0, false);
  // Pictures are taken at full brightness; the operator's brightness comes
  // back afterwards.
  const float brightness = brightness_;
  set_brightness(1.0f);
  std::error_code ec;
  std::filesystem::create_directories("screenshots", ec);
  if (ec) log_error << "tolvi_interface::save_screenshots : cannot create the folder \"screenshots\": " << ec.message();

  std::vector<container*> chosen;
  if (all) chosen = top_containers_;
  else if (!top_containers_.empty()) chosen.push_back(top_containers_.back());
  for (container* c : chosen) {
    if (ec || c->get_label().empty() || c->get_width() <= 0 || c->get_height() <= 0) continue;
    const ivec2 position = c->get_position();
    const std::int32_t placement = c->get_placement();
    const bool visible = c->is_visible();
    c->set_position(0, 0);
    c->set_placement(0);
    if (!visible) c->set_visible(true);
    c->refresh({0, 0}, 1.0f);
    const status_t saved = c->save_image("screenshots/");
    if (!saved.ok()) log_error << "tolvi_interface::save_screenshots : " << saved.message;
    if (!visible) c->set_visible(false);
    c->set_placement(placement);
    c->set_position(position);
  }
  unbind_program();
  set_brightness(brightness);
  glDepthFunc(GL_LESS);
}

bool tolvi_interface::begin_gl_widget_drawing(std::int32_t container_id, std::int32_t item_id) {
  auto* gl_widget = static_cast<widget_gl*>(find_item(container_id, item_id, static_cast<std::int32_t>(item_type::widget_gl)));
  if (!gl_widget) return false;
  // Drawn into only while it and its parents are visible; that shows the UI.
  for (const item* it = gl_widget; it; it = it->get_parent())
    if (!it->is_visible()) return false;
  ui_shown_ = true;
  return gl_widget->begin_drawing(false, GL_RGB8);
}

bool tolvi_interface::end_gl_widget_drawing(std::int32_t container_id, std::int32_t item_id) {
  auto* gl_widget = static_cast<widget_gl*>(find_item(container_id, item_id, static_cast<std::int32_t>(item_type::widget_gl)));
  if (!gl_widget || !gl_widget->is_drawing()) return false;
  gl_widget->end_drawing();
  return true;
}

}  // namespace ulra::tolvi
