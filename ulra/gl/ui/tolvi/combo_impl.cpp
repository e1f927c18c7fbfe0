#include "ulra/gl/ui/tolvi/combo.h"

#include <GL/glew.h>

#include <algorithm>
#include <istream>
#include <ostream>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/socket/network_adapter.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t combo_face_skin = 3;
constexpr std::int32_t key_enter = 13;
constexpr std::int32_t key_escape = 27;
constexpr std::int32_t key_up = 38;
constexpr std::int32_t key_down = 40;

}  // namespace

combo::combo(const std::string& tooltip, std::int32_t id) : item("", id) {
  tooltip_ = tooltip;
  skin_type_ = combo_face_skin;
  const auto [found, arrow] = tolvi_interface::instance()->get_skin().get_texture(arrow_skin_type_, skin_state::free);
  set_size(get_width(), found && arrow ? static_cast<std::int32_t>(arrow->height()) : 0);
  set_label_alignment(1, 1);
}

combo::~combo() { close_drop_down(); }

void combo::add_entry(const std::string& text, std::int32_t value) {
  entries_.push_back({text, value});
  if (selected_ < 0) set_selected_index(0);
}

void combo::clear() {
  entries_.clear();
  selected_ = -1;
}

const combo_entry* combo::get_entry(std::int32_t index) const {
  if (index < 0 || index >= size()) return nullptr;
  return &entries_[static_cast<std::size_t>(index)];
}

void combo::remove_entry(std::int32_t index) {
  if (index < 0 || index >= size()) return;
  entries_.erase(entries_.begin() + index);
  if (index == selected_) set_selected_index(-1);
  else if (index < selected_) set_selected_index(selected_ - 1);
}

void combo::set_selected_index(std::int32_t index) {
  if (index != selected_) {
    previous_ = selected_;
    selected_ = index;
  }
  if (const combo_entry* e = get_entry(index)) set_label(e->text);
  else if (!(options_ & keep_text)) set_label("");
}

bool combo::select_value(std::int32_t value) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].value != value) continue;
    set_selected_index(static_cast<std::int32_t>(i));
    return true;
  }
  set_selected_index(-1);
  return false;
}

bool combo::select_text(const std::string& text) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].text != text) continue;
    set_selected_index(static_cast<std::int32_t>(i));
    return true;
  }
  set_selected_index(-1);
  return false;
}

bool combo::select_value_and_text(std::int32_t value, const std::string& text) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].value != value || entries_[i].text != text) continue;
    set_selected_index(static_cast<std::int32_t>(i));
    return true;
  }
  set_selected_index(-1);
  return false;
}

std::int32_t combo::selected_index() const { return get_entry(selected_) ? selected_ : -1; }

const combo_entry* combo::selected_entry() const { return get_entry(selected_); }

std::int32_t combo::selected_value() const {
  const combo_entry* e = selected_entry();
  return e ? e->value : -1;
}

std::string combo::selected_text() const {
  const combo_entry* e = selected_entry();
  return e ? e->text : std::string();
}

const combo_entry* combo::entry_with_value(std::int32_t value) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [value](const combo_entry& e) { return e.value == value; });
  return it == entries_.end() ? nullptr : &*it;
}

event combo::selection_event(std::int32_t k) const {
  event e = make_event(event_kind::selection_changed);
  const combo_entry* entry = get_entry(k);
  e.i_value = entry ? entry->value : -1;
  e.value_type = static_cast<std::int32_t>(value_kind::integer);
  e.s_value = entry ? entry->text : std::string();
  e.a_data = k;
  // Named here, not by the raising item: a confirmation box raises it as
  // its own.
  e.event_name = label_;
  return e;
}

void combo::notify_selection() {
  if (selected_ == previous_) return;
  if (!confirmation_) {
    event e = selection_event(selected_);
    if (undoable_) {
      e.undo_event = std::make_unique<event>(selection_event(previous_));
      e.redo_event = std::make_unique<event>(selection_event(selected_));
    }
    raise_event(std::move(e));
    return;
  }
  // The combo shows the new entry already; the answer keeps it or brings
  // the previous one back. The box may outlive the combo, so the answer
  // finds it again by id.
  tolvi_interface* root = tolvi_interface::instance();
  auto* box = new message_box("Confirmation Box", confirmation_message_, invalid_id, root->get_mouse_position(),
                              true, {"OK", 1, selection_event(selected_), key_enter},
                              {"Cancel", 0, selection_event(previous_), key_escape});
  box->set_callback([](event& answer) {
    tolvi_interface* r = tolvi_interface::instance();
    if (answer.type == static_cast<std::int32_t>(item_type::combo) && answer.id != invalid_id) r->apply_event(answer);
    r->dispatch_event(answer);
  });
  root->show_message_box(box, false);
}

void combo::apply_event(const event& e) {
  if (e.id != id_ || e.kind() != event_kind::selection_changed) return;
  // A replayed index outside the int range chooses nothing.
  const double k = e.a_data;
  set_selected_index(k >= -1.0 && k < static_cast<double>(entries_.size()) ? static_cast<std::int32_t>(k) : -1);
}

void combo::move_selection(std::int32_t step) {
  if (entries_.empty()) return;
  // A step that stays on the same entry (clamped at an end) reports
  // nothing: the choice before the step is the one to compare with.
  previous_ = selected_;
  set_selected_index(std::clamp(selected_ + step, 0, size() - 1));
  notify_selection();
}

bool combo::on_key(std::int32_t key, std::int32_t state) {
  const bool handled = item::on_key(key, state);
  if (state != 1 || skin_type_ != combo_face_skin || (key != key_up && key != key_down)) return handled;
  if (drop_down_ && search_label_ && search_label_->is_editing()) {
    search_label_->set_editing(false);
    // Ending the edit may have closed the drop-down (free text).
    if (!drop_down_) return true;
    const std::int32_t rows = drop_down_->get_row_count();
    const std::int32_t row = std::clamp(drop_down_->get_selected() + (key == key_up ? -1 : 1), 0, std::max(0, rows - 1));
    drop_down_->set_selected(row);
    if (!confirmation_) {
      choose_row(row);
      notify_selection();
    }
    tolvi_interface::instance()->set_focus(drop_down_);
    return true;
  }
  move_selection(key == key_up ? -1 : 1);
  return true;
}

bool combo::on_mouse(mouse_event& e) {
  if (e.is(pointer_code::wheel_forward) || e.is(pointer_code::wheel_backward)) {
    if (!wheel_edit_) return false;
    move_selection(e.is(pointer_code::wheel_forward) ? -1 : 1);
    return true;
  }
  if (!e.is_left()) return false;
  if (e.is(pointer_code::press)) {
    if (drop_down_) close_drop_down();
    else open_drop_down();
    highlighted_ = previous_ = selected_;
    return true;
  }
  return e.is(pointer_code::release) || e.is(pointer_code::drag);
}

combo* refresh_adapter_combo(std::int32_t id, bool force) {
  auto* c = static_cast<combo*>(
      tolvi_interface::instance()->get_item(id, static_cast<std::int32_t>(item_type::combo)));
  if (!c) return nullptr;
  socket::network_adapter_manager* adapters = socket::network_adapter_manager::instance();
  if (adapters->get_adapter_count() == c->size() && !force) return c;
  const std::string chosen = c->selected_text();
  c->clear();
  for (const socket::network_adapter& a : adapters->get_adapters())
    c->add_entry(a.ip_ + " - " + a.description_, static_cast<std::int32_t>(a.network_));
  if (!chosen.empty()) c->select_text(chosen);
  return c;
}

// --- state in the tag format ---

std::ostream& combo::write_xml(std::ostream& os) const {
  state_format::stream_guard guard(os);
  os << "<combo>\n<combo_item> ";
  item::write_xml(os);
  os << " </combo_item> ";
  for (const combo_entry& e : entries_) os << "<ci> <name>\n" << e.text << "\n</name>\n<id> " << e.value << " </id> </ci> ";
  os << "<selected> " << selected_ << " </selected> <highlighted> " << highlighted_ << " </highlighted> </combo>\n";
  return os;
}

void combo::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  xml_utils::read_token(is, token);
  if (token != "<combo>") {
    xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  entries_.clear();
  std::size_t text_bytes = 0;
  bool full_reported = false;
  while (r.next(token) && token != "</combo>") {
    if (token == "<combo_item>") {
      const std::uint64_t before = state_format::reports_made();
      item::read_xml(is);
      if (is.fail() && state_format::reports_made() != before) return;
      r.expect("</combo_item>", __LINE__);
    } else if (token == "<ci>") {
      combo_entry entry;
      const xml_utils::stream_position name_at = xml_utils::remember_position(is);
      if (r.next(token) && token == "<name>") {
        if (!r.read_text(entry.text, "</name>", __LINE__)) break;
      } else {
        xml_utils::restore_position(is, name_at);
      }
      const xml_utils::stream_position id_at = xml_utils::remember_position(is);
      if (r.next(token) && token == "<id>") {
        if (!r.read(entry.value, "<id>", __LINE__)) break;
        r.expect("</id>", __LINE__);
      } else {
        xml_utils::restore_position(is, id_at);
      }
      r.expect("</ci>", __LINE__);
      text_bytes += entry.text.size();
      if (entries_.size() < max_entries && text_bytes <= max_entry_bytes) {
        entries_.push_back(std::move(entry));
      } else if (!full_reported) {
        full_reported = true;
        r.check(false, "entries within the combo's limits", __LINE__);
      }
    } else if (token == "<selected>") {
      if (!r.read(selected_, "<selected>", __LINE__)) break;
      r.expect("</selected>", __LINE__);
    } else if (token == "<highlighted>") {
      if (!r.read(highlighted_, "<highlighted>", __LINE__)) break;
      r.expect("</highlighted>", __LINE__);
    }
  }
  r.finish(token, "</combo>", __LINE__);
}

// --- drawing ---

void combo::init_draw(ivec2, float) {
  face_buffer_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>>(true);
  face_buffer_->init(8, GL_STREAM_DRAW);
}

void combo::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "combo::on_draw()");
  place_drop_down();
  tolvi_interface* root = tolvi_interface::instance();
  const double e = hovered_ ? 2.0 : 0.7;
  const rgba accent = tolvi_interface::get_accent_colour();
  const auto x = static_cast<float>(origin.x), y = static_cast<float>(origin.y);
  const auto w = static_cast<float>(size_.x), h = static_cast<float>(size_.y);
  if (face_buffer_) {
    auto f = [](double v) { return static_cast<float>(v); };
    const rgba outer{accent.r * e, accent.g * e, accent.b * e, accent.a * opacity};
    const rgba inner = auto_colour_ ? accent : rgba{first_colour_.r, first_colour_.g, first_colour_.b,
                                                    first_colour_.a * opacity};
    if (gl::gl_vertex_c4f_v2f* v = face_buffer_->map_buffer()) {
      const float xs[8] = {x, x, x + w, x + w, x + 1, x + 1, x + w - 1, x + w - 1};
      const float ys[8] = {y, y + h, y, y + h, y + 1, y + h - 1, y + 1, y + h - 1};
      for (int i = 0; i < 8; ++i) {
        const rgba& c = i < 4 ? outer : inner;
        v[i] = {f(c.r), f(c.g), f(c.b), f(c.a), xs[i], ys[i]};
      }
    }
    face_buffer_->unmap_buffer();
    root->set_draw_color({1, 1, 1, 1}, colour_mode::pure_colour, 1.0, 1.0, false);
    face_buffer_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    face_buffer_->draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
  }
  const auto [found, arrow] = root->get_skin().get_texture(arrow_skin_type_, skin_state::free);
  if (found && arrow && arrow->is_valid()) {
    const program_kind previous = root->get_bound_program_kind();
    root->bind_texture_program(arrow);
    const auto aw = static_cast<float>(arrow->width()), ah = static_cast<float>(arrow->height());
    root->set_draw_color(accent, colour_mode::blend, opacity, e, false);
    arrow->draw(x + w - aw, y + (h - ah) / 2, aw, ah);
    root->bind_program(previous);
  }
  if (skin_type_ == combo_face_skin && !displayed_label_.empty()) {
    const std::int32_t line = font_manager::instance()->line_height(font_);
    root->draw_text(text_cache_, x + 4, static_cast<float>(y + h / 2 + line / 2.0), displayed_label_, opacity,
                    font_);
  }
}

}  // namespace ulra::tolvi
