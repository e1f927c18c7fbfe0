#include "demo_ui.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/check_box.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/draw.h"
#include "ulra/gl/ui/tolvi/icon.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/toggle.h"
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
constexpr std::int32_t controls_id = 9110;
constexpr std::int32_t value_label_id = 9111;
constexpr std::int32_t ask_button_id = 9112;
constexpr std::int32_t loop_box_id = 9113;
constexpr std::int32_t mute_toggle_id = 9114;
constexpr std::int32_t level_slider_id = 9115;
constexpr std::int32_t separator_id = 9116;
constexpr std::int32_t logo_icon_id = 9117;
constexpr std::int32_t cue_list_id = 9118;
constexpr std::int32_t output_combo_id = 9119;
constexpr std::int32_t question_id = 9120;
// The skin picture the icon shows (the check box's, checked).
constexpr skin_type icon_picture = 113;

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

  build_controls(x + 300, std::max(8, y - 64));
}

void demo_ui::build_controls(std::int32_t x, std::int32_t y) {
  tolvi_interface* root = tolvi_interface::instance();
  controls_ = new widget("Controls", controls_id, true, true, false, {x, y});
  controls_->lock_layout();
  controls_->set_closable(false, 12);
  controls_->set_margin(6);
  controls_->set_item_spacing(4);

  value_label_ = new label("1+2*3", value_label_id);
  value_label_->set_editable(true);
  value_label_->set_text_mode(text_mode::expression);
  value_label_->set_callback([this](event& e) {
    if (e.kind() == event_kind::text_validated) ulra::log_info << "label value " << value_label_->get_label();
  });
  controls_->add_item(value_label_);

  ask_button_ = new button("Blackout...", ask_button_id);
  ask_button_->set_callback([this](event& e) {
    if (e.kind() != event_kind::activated) return;
    ulra::log_info << "button pressed";
    ask();
  });
  controls_->add_item(ask_button_);

  loop_box_ = new check_box("Loop", loop_box_id, false);
  loop_box_->set_callback([this](event& e) {
    if (e.kind() == event_kind::value_changed)
      ulra::log_info << "check box " << (loop_box_->is_checked() ? "on" : "off");
  });
  controls_->add_item(loop_box_);

  mute_toggle_ = new toggle("Mute", mute_toggle_id, false);
  mute_toggle_->set_callback([this](event& e) {
    if (e.kind() == event_kind::value_changed)
      ulra::log_info << "toggle " << (mute_toggle_->get_state() ? "on" : "off");
  });
  controls_->add_item(mute_toggle_);

  level_slider_ = new slider("Level", level_slider_id, 0.5, 0.0, 1.0);
  level_slider_->set_length(200);
  level_slider_->set_undoable(true);
  // No callback of its own: its events reach the application's listener
  // through the root, which records each gesture as one undo action.
  root->set_event_callback([this](const event& e) {
    if (e.id != level_slider_id || e.kind() != event_kind::value_changed) {
      if (other_events_) other_events_(e);
      return;
    }
    // A drag reports every move; only its last event (and a typed value or
    // a reset, which are single events) commits the value, and only a value
    // that changed is logged.
    if (!e.need_remote_update || e.d_value == logged_level_) return;
    logged_level_ = e.d_value;
    ulra::log_info << "slider value " << logged_level_;
  });
  controls_->add_item(level_slider_);

  controls_->add_item(new line(200, 8, 1.0f, false, separator_id));

  auto* logo = new icon("Kaveli", logo_icon_id);
  logo->set_auto_size(false);
  logo->set_size(24, 24);
  logo->set_texture_provider([]() -> const ulra::gl::texture* {
    const auto [known, picture] = tolvi_interface::instance()->get_skin().get_texture(icon_picture, skin_state::selected);
    return known ? picture : nullptr;
  });
  controls_->add_item(logo);

  cue_list_ = new list("Cues", cue_list_id, true, false, false);
  cue_list_->set_auto_size(false);
  cue_list_->set_size(200, 76);
  for (const char* row : {"Intro", "Act one", "Act two", "Finale"})
    cue_list_->add_row(new list_item(row, invalid_id), cue_list_->get_row_count());
  cue_list_->set_callback([this](event& e) {
    if (e.kind() != event_kind::selection_changed) return;
    const item* row = cue_list_->item_at(cue_list_->get_selected());
    if (row) ulra::log_info << "list row " << row->get_label();
  });
  controls_->add_item(cue_list_);

  output_combo_ = new combo("Output", output_combo_id);
  output_combo_->set_auto_size(false);
  output_combo_->set_size(200, output_combo_->get_height());
  output_combo_->add_entry("Left", 1);
  output_combo_->add_entry("Centre", 2);
  output_combo_->add_entry("Right", 3);
  output_combo_->set_selected_index(1);
  output_combo_->set_callback([this](event& e) {
    if (e.kind() == event_kind::selection_changed) ulra::log_info << "combo choice " << output_combo_->selected_text();
  });
  controls_->add_item(output_combo_);

  controls_->unlock_layout(true);
  root->add_container(controls_);
  controls_->set_position(x, y);
}

void demo_ui::ask() {
  if (asking_) return;
  asking_ = true;
  auto* box = new message_box("Question", "Blackout the output?", question_id, {}, true,
                              message_box_button{"Yes", 1, {}, 'Y'}, message_box_button{"No", 0, {}, 'N'});
  // The root owns the box and deletes it once answered; only its result
  // event (the box's own type and id) comes back here.
  box->set_callback([this](event& e) {
    if (e.type != static_cast<std::int32_t>(item_type::message_box) || e.id != question_id) return;
    asking_ = false;
    ulra::log_info << "message box answered " << (e.i_value == 1 ? "Yes" : "No");
  });
  tolvi_interface::instance()->show_message_box(box, true);
}

demo_ui::~demo_ui() {
  tolvi_interface* root = tolvi_interface::instance();
  // A question still showing stays the root's; its answer must not reach
  // this object any more.
  for (message_box* box : root->get_message_boxes())
    if (box->get_id() == question_id) box->set_callback(nullptr);
  if (root->get_pop_up() == pop_up_.get()) root->set_pop_up(nullptr);
  // The pop-up points to the button as its owner: it goes first.
  pop_up_.reset();
  root->remove_container(panel_, true);
  root->remove_container(controls_, true);
  root->set_event_callback(nullptr);
  other_events_ = nullptr;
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
  if (frames < 9) return;
  if (frame == frames / 9) {
    // A relative drag: press on the bar, move 20 pixels, release.
    ulra::log_info << "demo : dragging the slider";
    const ivec2 at = ui.level_slider()->get_absolute_position();
    const std::int32_t x = at.x + 40;
    const std::int32_t y = at.y + ui.level_slider()->get_height() / 2;
    root->on_mouse_move(x, y);
    root->on_mouse(x, y, 0, static_cast<std::int32_t>(pointer_code::press));
    root->on_mouse(x + 20, y, 0, static_cast<std::int32_t>(pointer_code::drag));
    root->on_mouse(x + 20, y, 0, static_cast<std::int32_t>(pointer_code::release));
  } else if (frame == close_at + 1) {
    ulra::log_info << "demo : clicking the ask button";
    const ivec2 at = ui.ask_button()->get_absolute_position();
    click(at.x + ui.ask_button()->get_width() / 2, at.y + ui.ask_button()->get_height() / 2);
  } else if (frame == close_at + 2) {
    ulra::log_info << "demo : answering the question with its key";
    root->on_key('Y', 1);
    root->on_key('Y', 3);
  }
}

}  // namespace kaveli
