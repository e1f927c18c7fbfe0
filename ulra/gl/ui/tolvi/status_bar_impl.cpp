#include <cmath>
#include <cstdint>
#include <istream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/status_bar.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

// Width the bar keeps free beside its fields.
constexpr std::int32_t reserved_width = 20;
constexpr std::int32_t field_height = 12;

}  // namespace

status_bar::status_bar(const std::string& text, std::int32_t id) : container(text, id, true, false, true, {0, 0}) {
  layout_direction_ = 1;
  horizontal_alignment_ = 1;
  margin_ = 1;
  update_layout();
  item_spacing_ = 1;
  update_layout();
  draw_background_ = true;
  horizontal_scroll_policy_ = 1;
  update_layout();
  vertical_scroll_policy_ = 1;
  update_layout();
  margin_ = 0;
  update_layout();
  item_spacing_ = 5;
  update_layout();

  build_children();
  set_size(size_.x, 16);
}

void status_bar::build_children() {
  auto* left = new label("", invalid_id);
  left->set_accepts_focus(false);
  auto* centre = new label(*left);
  centre->set_label("");
  auto* right = new label(*left);
  right->set_label("");
  auto* first_line = new line("", invalid_id);
  first_line->set_accepts_focus(false);
  first_line->set_placement(0);
  first_line->set_vertical(true);
  first_line->set_line_width(2.0f);
  first_line->set_size(2, 14);
  first_line->set_position(0, 1);
  auto* second_line = new line(*first_line);
  fields_ = {left, centre, right};
  separators_ = {first_line, second_line};
  lock_layout();
  for (item* child : {static_cast<item*>(left), static_cast<item*>(first_line), static_cast<item*>(centre),
                      static_cast<item*>(second_line), static_cast<item*>(right)}) {
    add_item(child);
  }
  unlock_layout(false);
  // A double click on a field or a line is the bar's to report.
  set_forward_mouse_to_parent(true, false);
}

void status_bar::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  const std::string first = xml_utils::read_token(is);
  if (first != "<container>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  xml_utils::restore_position(is, start);
  const std::string texts[3] = {get_left_text(), get_centre_text(), get_right_text()};
  // The reader deletes the children held before; nothing may point at them.
  fields_ = {};
  separators_ = {};
  container::read_xml(is);
  clear(false);
  build_children();
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->set_label(texts[i]);
  layout_fields();
}

status_bar::~status_bar() {
  clear(true);
}

label* status_bar::get_field(std::int32_t index) const {
  return index >= 0 && index < 3 ? fields_[static_cast<std::size_t>(index)] : nullptr;
}

line* status_bar::get_separator(std::int32_t index) const {
  return index >= 0 && index < 2 ? separators_[static_cast<std::size_t>(index)] : nullptr;
}

void status_bar::set_field_shares(float left, float centre, float right) {
  const bool sane = std::isfinite(left) && std::isfinite(centre) && std::isfinite(right) && left >= 0.0f &&
                    centre >= 0.0f && right >= 0.0f && left + centre + right > 0.0f &&
                    std::isfinite(left + centre + right);
  if (!ULRA_ASSERT_MSG(sane, "status bar field shares must be finite, not negative and not all zero")) return;
  field_shares_ = {left, centre, right};
  layout_fields();
}

void status_bar::set_fade_when_idle(bool flag) {
  fade_when_idle_ = flag;
  if (!hovered_) fade_ = flag ? idle_fade : 1.0f;
}

void status_bar::set_size(std::int32_t w, std::int32_t h) {
  container::set_size(w, h);
  layout_fields();
}

void status_bar::layout_fields() {
  if (!fields_[0]) return;  // still being built
  // Single precision, as the shares are kept: 0.2 of 200 pixels is then 40,
  // not 39.
  const float available = static_cast<float>(size_.x - reserved_width);
  const float sum = field_shares_[0] + field_shares_[1] + field_shares_[2];
  // The children's own relayouts would climb back here; one pass places all.
  const bool was_locked = is_layout_locked();
  lock_layout();
  std::int32_t x = margin_;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    label* field = fields_[i];
    const float share = available > 0.0f ? field_shares_[i] / sum * available : 0.0f;
    field->set_placement(0);
    field->set_size(static_cast<std::int32_t>(share), field_height);
    field->set_position(x, field->get_position().y);
    if (i > 0) {
      line* separator = separators_[i - 1];
      separator->set_placement(0);
      separator->set_position(x, separator->get_position().y);
    }
    x += field->get_width() + item_spacing_;
  }
  if (!was_locked) unlock_layout(false);
}

std::int32_t status_bar::field_at(std::int32_t x) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const std::int32_t left = fields_[i]->get_position().x;
    if (x >= left && x <= left + fields_[i]->get_width()) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool status_bar::on_mouse(mouse_event& e) {
  if (!e.is(pointer_code::double_click) || !e.is_left()) return false;
  event ev = make_event(event_kind::activated);
  ev.i_value = field_at(e.local_position.x);
  raise_event(std::move(ev));
  return true;
}

void status_bar::on_mouse_enter() {
  container::on_mouse_enter();
  fade_ = 1.0f;
}

void status_bar::on_mouse_leave() {
  container::on_mouse_leave();
  fade_ = fade_when_idle_ ? idle_fade : 1.0f;
}

void status_bar::container_draw(ivec2 origin, float opacity) {
  container::container_draw(origin, opacity * fade_);
}

}  // namespace ulra::tolvi
