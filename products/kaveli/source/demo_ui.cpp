#include "demo_ui.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "ulra/gl/ui/tolvi/draw.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/log_stream.h"

namespace kaveli {

namespace {

using namespace ulra::tolvi;

constexpr std::int32_t panel_id = 9100;
constexpr std::int32_t button_id = 9101;
constexpr std::int32_t pop_up_blackout_id = 9102;
constexpr std::int32_t pop_up_close_id = 9103;

// A line of the panel: its label, over the skin's button picture when it is
// a button. A button takes the left clicks that end on it (press and
// release inside) and raises its activation, which runs its action at the
// root's next event processing.
class demo_item : public item {
 public:
  demo_item(const std::string& label, std::int32_t id, bool button, std::int32_t width)
      : item(label, id), button_(button) {
    set_auto_size(false);
    set_size(width, 22);
    set_accepts_focus(button);
  }
  std::int32_t get_type() const override {
    return static_cast<std::int32_t>(button_ ? item_type::button : item_type::label);
  }

  bool on_mouse(mouse_event& e) override {
    if (!button_ || !e.is_left()) return false;
    if (e.is(pointer_code::press) || e.is(pointer_code::double_click)) {
      pressed_ = true;
      return true;
    }
    if (e.is(pointer_code::release)) {
      const bool inside = pressed_ && contains(e.local_position);
      pressed_ = false;
      if (inside) raise_activation();
      return true;
    }
    return e.is(pointer_code::drag);
  }

  void on_draw(ivec2 origin, float opacity) override {
    tolvi_interface* root = tolvi_interface::instance();
    const program_kind found = root->get_bound_program_kind();
    if (button_) {
      const skin_state state = pressed_ ? skin_state::selected : hovered_ ? skin_state::hover : skin_state::free;
      const auto [known, picture] = root->get_skin().get_texture(skin_type_, state);
      if (known && picture && picture->is_valid()) {
        root->bind_texture_program(picture);
        root->set_draw_color({1, 1, 1, 1}, colour_mode::ignore_colour, opacity, 1.0, false);
        picture->draw(static_cast<float>(origin.x), static_cast<float>(origin.y), static_cast<float>(size_.x),
                      static_cast<float>(size_.y));
      }
    }
    const float x = static_cast<float>(origin.x + (button_ ? (size_.x - label_size_.x) / 2 : 4));
    const float baseline = static_cast<float>(origin.y + size_.y / 2 + 5);
    root->draw_text(text_, x, baseline, displayed_label_, opacity, font_);
    root->bind_program(found);
  }

 private:
  bool button_;
  text_cache text_;
};

}  // namespace

demo_ui::demo_ui(std::int32_t x, std::int32_t y) {
  tolvi_interface* root = tolvi_interface::instance();

  panel_ = new widget("Kaveli", panel_id, true, true, false, {x, y});
  panel_->lock_layout();
  // The output window's only panel: it folds into its title bar but is never
  // closed, so the operator cannot lose it.
  panel_->set_closable(false, 12);
  panel_->set_margin(6);
  panel_->set_item_spacing(4);
  panel_->add_item(new demo_item("Output 1 : 640 x 360", invalid_id, false, 200));
  panel_->add_item(new demo_item("Timeline : stopped", invalid_id, false, 200));
  auto* button = new demo_item("Show pop-up", button_id, true, 200);
  button->set_callback([this](event&) { toggle_pop_up(); });
  button_ = button;
  panel_->add_item(button);
  panel_->unlock_layout(true);
  root->add_container(panel_);
  panel_->set_position(x, y);

  pop_up_ = std::make_unique<pop_up_widget>(button_);
  pop_up_->lock_layout();
  pop_up_->set_margin(4);
  pop_up_->set_item_spacing(4);
  auto* blackout = new demo_item("Blackout", pop_up_blackout_id, true, 120);
  blackout->set_callback([blackout](event&) {
    blackout->set_label(blackout->get_label() == "Blackout" ? "Blackout (on)" : "Blackout");
  });
  pop_up_->add_item(blackout);
  auto* close = new demo_item("Close", pop_up_close_id, true, 120);
  close->set_callback([this](event&) { close_pop_up(); });
  pop_up_->add_item(close);
  pop_up_->unlock_layout(true);
  pop_up_->set_draw_background(true);
  // Hidden until opened; a focus that leaves it hides it again.
  pop_up_->set_hide_on_focus_loss(true);
}

demo_ui::~demo_ui() {
  tolvi_interface* root = tolvi_interface::instance();
  if (root->get_pop_up() == pop_up_.get()) root->set_pop_up(nullptr);
  // The pop-up points to the button as its owner: it goes first.
  pop_up_.reset();
  root->remove_container(panel_, true);
  // What the teardown raised has nowhere to go.
  root->process_events();
}

bool demo_ui::is_pop_up_open() const {
  return tolvi_interface::instance()->get_pop_up() == pop_up_.get() && pop_up_->is_visible();
}

void demo_ui::open_pop_up() {
  if (is_pop_up_open()) return;
  // Below the button, or above it when the window is too short; kept inside
  // the UI area as far as it fits.
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 at = button_->get_absolute_position();
  const ivec2 size = pop_up_->get_size();
  std::int32_t x = at.x + 40;
  std::int32_t y = at.y + button_->get_height() + 2;
  if (y + size.y > root->get_height()) y = at.y - size.y - 2;
  x = std::max(0, std::min(x, root->get_width() - size.x));
  y = std::max(0, y);
  pop_up_->set_position(x, y);
  root->set_pop_up(pop_up_.get());
  update();
}

void demo_ui::close_pop_up() {
  tolvi_interface* root = tolvi_interface::instance();
  if (root->get_pop_up() == pop_up_.get()) root->set_pop_up(nullptr);
  else pop_up_->hide();
  update();
}

void demo_ui::toggle_pop_up() {
  if (logged_open_) close_pop_up();
  else open_pop_up();
}

void demo_ui::update() {
  const bool open = is_pop_up_open();
  if (open == logged_open_) return;
  logged_open_ = open;
  ulra::log_info << (open ? "pop-up opened" : "pop-up closed");
}

std::int32_t demo_ui::button_x() const { return button_->get_absolute_position().x + button_->get_width() / 2; }
std::int32_t demo_ui::button_y() const { return button_->get_absolute_position().y + button_->get_height() / 2; }

void run_demo_script(demo_ui& ui, int frame, int frames) {
  if (frames < 3) return;
  const int open_at = frames / 3;
  const int close_at = 2 * frames / 3;
  tolvi_interface* root = tolvi_interface::instance();
  auto click = [root](std::int32_t x, std::int32_t y) {
    // The output window shows the UI unzoomed at scale 1: window pixels are
    // UI pixels.
    root->on_mouse_move(x, y);
    root->on_mouse(x, y, 0, static_cast<std::int32_t>(pointer_code::press));
    root->on_mouse(x, y, 0, static_cast<std::int32_t>(pointer_code::release));
  };
  if (frame == open_at) {
    ulra::log_info << "demo : clicking the pop-up button";
    click(ui.button_x(), ui.button_y());
  } else if (frame == close_at) {
    // Beside the panel: the focus leaves the pop-up.
    ulra::log_info << "demo : clicking beside the pop-up";
    const ivec2 at = ui.panel()->get_absolute_position();
    click(at.x + ui.panel()->get_width() + 40, at.y + 10);
  }
}

}  // namespace kaveli
