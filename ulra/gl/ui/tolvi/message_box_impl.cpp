#include "ulra/gl/ui/tolvi/message_box.h"

#include <algorithm>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

message_box::message_box(const std::string& title, std::int32_t id, ivec2 position, bool modal)
    : widget(title, id, true, true, false, position), title_(title), modal_(modal) {
  set_up();
}

message_box::message_box(const std::string& title, const std::string& text, std::int32_t id, ivec2 position,
                         bool modal, const message_box_button& b0, widget* content)
    : message_box(title, text, id, position, modal, b0, {}, {}, {}, content) {}

message_box::message_box(const std::string& title, const std::string& text, std::int32_t id, ivec2 position,
                         bool modal, const message_box_button& b0, const message_box_button& b1, widget* content)
    : message_box(title, text, id, position, modal, b0, b1, {}, {}, content) {}

message_box::message_box(const std::string& title, const std::string& text, std::int32_t id, ivec2 position,
                         bool modal, const message_box_button& b0, const message_box_button& b1,
                         const message_box_button& b2, widget* content)
    : message_box(title, text, id, position, modal, b0, b1, b2, {}, content) {}

message_box::message_box(const std::string& title, const std::string& text, std::int32_t id, ivec2 position,
                         bool modal, const message_box_button& b0, const message_box_button& b1,
                         const message_box_button& b2, const message_box_button& b3, widget* content)
    : widget(title, id, true, true, false, position),
      title_(title),
      text_(text),
      modal_(modal),
      content_(content),
      buttons_{b0, b1, b2, b3} {
  set_up();
  add_text_label();
  add_content();
  build_button_row();
}

message_box::~message_box() {
  // The content goes first (its destructor takes it out of the children);
  // the container then deletes the label and the button row.
  delete content_;
  content_ = nullptr;
}

void message_box::set_up() {
  active_ = true;
  margin_ = 10;
  item_spacing_ = 10;
  set_minimizable(false);
  expand();
  set_closable(false, 12);
}

void message_box::add_text_label() {
  if (text_.empty()) return;
  auto* text = new label("", invalid_id);
  text->set_text_mode(text_mode::multi_line);
  text->set_label(text_);
  add_item(text);
}

void message_box::add_content() {
  if (content_) add_item(content_);
}

widget* message_box::build_button_row() {
  auto* row = new widget("", invalid_id, true, false, true, {0, 0});
  row->set_layout_direction(1);
  row->update_layout();
  // Every box built with buttons can be closed.
  if (std::all_of(buttons_.begin(), buttons_.end(), [](const message_box_button& b) { return b.text.empty(); }))
    buttons_[0] = {"Ok", 0, {}, -1};
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i].text.empty()) continue;
    auto* b = new button(buttons_[i].text, invalid_id);
    // The button's own click never reaches the application: its callback
    // only tells the box which answer was chosen.
    b->set_callback([this, i](event& e) {
      switch (i) {
        case 0: on_button_0(e); break;
        case 1: on_button_1(e); break;
        case 2: on_button_2(e); break;
        default: on_button_3(e); break;
      }
    });
    row->add_item(b);
  }
  add_item(row);
  return row;
}

void message_box::press(std::size_t i) {
  if (!active_ || i >= buttons_.size()) return;
  const message_box_button& b = buttons_[i];
  if (b.has_event()) raise_event(b.event);
  event result(get_type(), id_, b.value);
  result.event_type = -1;
  result.d_value = b.value;
  raise_event(std::move(result));
  active_ = false;
  hide();
}

void message_box::on_button_0(event&) { press(0); }
void message_box::on_button_1(event&) { press(1); }
void message_box::on_button_2(event&) { press(2); }
void message_box::on_button_3(event&) { press(3); }

bool message_box::on_key(std::int32_t key, std::int32_t state) {
  const bool handled = widget::on_key(key, state);
  if (state != 1) return handled;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i].key == -1 || buttons_[i].key != key) continue;
    event unused;
    switch (i) {
      case 0: on_button_0(unused); break;
      case 1: on_button_1(unused); break;
      case 2: on_button_2(unused); break;
      default: on_button_3(unused); break;
    }
    return true;
  }
  return handled;
}

void show_confirmation_box(std::int32_t id, const std::string& string_id, const char* message,
                           std::int32_t yes_value, std::int32_t no_value, const std::string& yes_text,
                           const std::string& no_text, bool fixed) {
  event yes;
  yes.event_type = 0;
  yes.id = id;
  yes.string_id = string_id;
  yes.i_value = yes_value;
  yes.b_value = true;
  event no = yes;
  no.i_value = no_value;
  no.b_value = false;
  auto* box = new message_box("Confirmation Box", message ? message : "", invalid_id, {0, 0}, true,
                              {yes_text, 1, yes, 13}, {no_text, 0, no, 27});
  box->set_fixed(fixed);
  tolvi_interface::instance()->show_message_box(box, true);
}

// --- the root's message boxes ---

void tolvi_interface::show_message_box(message_box* box, bool centre) {
  if (!box) return;
  if (std::find(message_boxes_.begin(), message_boxes_.end(), box) != message_boxes_.end()) return;
  if (!ui_shown_) box->set_opacity(0.0f);
  set_focus(box);
  set_pop_up(nullptr);
  close_menu();
  modal_ = box->is_modal();
  if (centre) centre_container(box);
  message_boxes_.push_back(box);
}

message_box* tolvi_interface::get_front_message_box() const {
  return message_boxes_.empty() ? nullptr : message_boxes_.back();
}

void tolvi_interface::remove_answered_message_boxes() {
  for (std::size_t i = 0; i < message_boxes_.size();) {
    message_box* box = message_boxes_[i];
    if (box->awaits_answer() || box->get_opacity() > 0.0f) {
      ++i;
      continue;
    }
    const bool was_front = i + 1 == message_boxes_.size();
    message_boxes_.erase(message_boxes_.begin() + static_cast<std::ptrdiff_t>(i));
    // The box below a front box that goes takes the modal flag and the
    // focus; with none left the UI behind is free again.
    if (was_front) {
      message_box* below = get_front_message_box();
      modal_ = below && below->is_modal();
      if (below) set_focus(below);
    }
    delete box;
  }
}

void tolvi_interface::delete_message_boxes() {
  std::vector<message_box*> boxes;
  boxes.swap(message_boxes_);
  for (message_box* box : boxes) delete box;
}

item* tolvi_interface::pick_message_box(const pick_options& options, bool raise, bool& ended) {
  ended = false;
  for (std::size_t n = message_boxes_.size(); n > 0; --n) {
    message_box* box = message_boxes_[n - 1];
    const bool front = n == message_boxes_.size();
    if (modal_ && !front) break;
    if (!box->is_visible()) continue;
    const ivec2 p = box->is_zoomable() ? mouse_position_zoomed_ : mouse_position_unzoomed_;
    const ivec2 local{p.x - box->get_position().x, p.y - box->get_position().y};
    if (item* hit = box->pick(local, options)) {
      ended = true;
      if (raise && !front) {
        message_boxes_.erase(message_boxes_.begin() + static_cast<std::ptrdiff_t>(n - 1));
        message_boxes_.push_back(box);
      }
      return hit;
    }
    const ivec2 s = box->get_size();
    if (local.x >= 0 && local.x <= s.x && local.y >= 0 && local.y <= s.y) {
      ended = true;
      return nullptr;
    }
  }
  return nullptr;
}

void tolvi_interface::draw_message_boxes() {
  remove_answered_message_boxes();
  for (std::size_t i = 0; i < message_boxes_.size(); ++i) {
    message_box* box = message_boxes_[i];
    box->draw(box->get_position(), 1.0f);
  }
}

}  // namespace ulra::tolvi
