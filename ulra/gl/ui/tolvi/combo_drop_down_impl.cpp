#include <algorithm>
#include <cctype>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t key_enter = 13;
constexpr std::int32_t key_escape = 27;
constexpr std::int32_t key_up = 38;
constexpr std::int32_t key_down = 40;
constexpr std::int32_t row_skin = 46;
constexpr std::int32_t default_item_width = 120;
constexpr std::int32_t ibeam_cursor = 32513;

std::string c_lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// --- the drop-down list ---

combo::combo_drop_down::combo_drop_down() : list("", invalid_id, true, false, true) {}

bool combo::combo_drop_down::on_key(std::int32_t key, std::int32_t state) {
  const bool handled = item::on_key(key, state);
  if (state == 1 || state == 2) {
    const key_modifiers_state mods = tolvi_interface::instance()->modifier_keys();
    const bool plain = !mods.ctrl && !mods.alt && !mods.shift;
    if (plain && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || (key >= 96 && key <= 105))) {
      event e = make_event(event_kind::text_validated);
      e.i_value = key;
      raise_event(std::move(e));
      return true;
    }
    if (key == key_escape) {
      raise_event(make_event(event_kind::cancelled));
      return true;
    }
    if (key == key_up || key == key_down) {
      const std::int32_t row = std::min(get_selected() + (key == key_up ? -1 : 1), get_row_count() - 1);
      set_selected(row);
      if (is_vertical_scroll_shown()) scroll_to_row(this, row, get_row_count());
      return true;
    }
    if (key == key_enter) {
      raise_selection_event(event_kind::selection_changed);
      return true;
    }
    return handled;
  }
  if (state == 3 && (key == key_up || key == key_down)) {
    event e = make_event(event_kind::highlight_moved);
    e.i_value = get_selected();
    raise_event(std::move(e));
  }
  return handled;
}

bool combo::combo_drop_down::on_mouse(mouse_event& e) {
  if (container::on_mouse(e)) return true;
  const std::int32_t row = row_at_point(e.local_position);
  if (e.is(pointer_code::press) || e.is(pointer_code::drag)) {
    if (row >= 0 || pressed_) {
      set_selected(row);
      pressed_ = true;
    }
    return true;
  }
  if (e.is(pointer_code::release)) {
    if (row >= 0 || pressed_) {
      set_selected(row);
      pressed_ = true;
      raise_selection_event(event_kind::selection_changed);
    }
    return true;
  }
  return false;
}

void combo::combo_drop_down::on_focus(item* focused) {
  list::on_focus(focused);
  if (focused == this) pressed_ = false;
}

// --- opening, placing, filtering and closing ---

void combo::open_drop_down() {
  if (drop_down_) return;
  tolvi_interface* root = tolvi_interface::instance();
  pop_up_w_ = new pop_up_widget(this);
  pop_up_w_->set_margin(0);
  pop_up_w_->set_item_spacing(0);
  pop_up_w_->set_auto_size(false);
  const std::weak_ptr<bool> alive = alive_;
  pop_up_w_->set_callback([this, alive](event& e) {
    if (!alive.expired()) on_drop_down_event(e);
  });

  drop_down_ = new combo_drop_down();
  drop_down_->set_margin(0);
  drop_down_->set_item_spacing(0);

  search_label_ = new label("", invalid_id);
  search_label_->set_editable(true);
  search_label_->set_cursor(ibeam_cursor);
  search_label_->set_skin_type(label::search_skin);
  const combo_entry* chosen = selected_entry();
  search_label_->set_text_mode(text_mode::search, chosen && !chosen->text.empty() ? chosen->text : "Search item");
  search_label_->set_auto_size(false);
  search_label_->set_size(get_size());
  search_label_->set_label(search_text_);
  search_label_->set_callback([this, alive](event& e) {
    if (!alive.expired()) on_search_event(e);
  });

  index_at_open_ = selected_;
  pop_up_w_->add_item(search_label_);
  pop_up_w_->add_item(drop_down_);
  drop_down_->set_max_size(drop_down_->get_max_size().x, drop_down_height_);
  drop_down_->set_draw_background(true);
  drop_down_->set_colours({1, 1, 1, 1}, {1, 1, 1, 1});
  drop_down_->set_callback([this, alive](event& e) {
    if (!alive.expired()) on_drop_down_event(e);
  });

  drop_down_->lock_layout();
  for (const combo_entry& entry : entries_) add_drop_down_row(entry);
  drop_down_->unlock_layout(true);

  // Downward unless the list would leave the bottom of the window.
  const ivec2 at = get_absolute_position();
  const double h = root->get_height();
  const double zoom = std::max(1.0f, root->get_zoom());
  double bottom = (at.y + get_height() + drop_down_->get_height() + root->get_pan().y - h / 2) * zoom + h / 2;
  if (zoom != 1.0) bottom += 1;
  opens_upward_ = bottom >= h;
  place_children_of_drop_down();
  root->set_pop_up(pop_up_w_);

  if (options_ & free_text) {
    drop_down_->clear_selection();
    drop_down_->clear_rows();
    root->set_focus(search_label_);
    search_label_->set_editing(true);
  } else {
    place_drop_down();
    drop_down_->set_selected(selected_);
    if (entries_.size() != 1 && drop_down_->get_selected() >= 0)
      drop_down_->set_vertical_scroll(static_cast<double>(drop_down_->get_selected()) /
                                      static_cast<double>(entries_.size() - 1));
    root->set_focus(drop_down_);
  }
}

void combo::place_children_of_drop_down() {
  if (!drop_down_ || !search_label_) return;
  const std::int32_t list_h = drop_down_->get_height();
  if (!opens_upward_) {
    drop_down_->set_position(0, get_height());
    search_label_->set_position(0, 0);
  } else {
    drop_down_->set_position(0, 0);
    search_label_->set_position(0, (options_ & free_text) ? 0 : list_h);
  }
  pop_up_w_->set_size(std::max(get_width(), drop_down_->get_width()), get_height() + list_h);
}

void combo::place_drop_down() {
  if (!pop_up_w_) return;
  ivec2 at = get_absolute_position();
  if (opens_upward_ && drop_down_) at.y -= drop_down_->get_height();
  pop_up_w_->set_position(at);
}

void combo::close_drop_down() {
  if (!drop_down_) return;
  // The pop-up deletes the field and the list with it.
  container* p = pop_up_w_;
  pop_up_w_ = nullptr;
  drop_down_ = nullptr;
  search_label_ = nullptr;
  delete p;
}

void combo::add_drop_down_row(const combo_entry& entry) {
  auto* row = new list_item(entry.text, -1);
  row->set_skin_type(row_skin);
  row->set_label_alignment(label_alignment_.x, label_alignment_.y);
  row->set_min_size(std::max(default_item_width, get_width()), row->get_min_size().y);
  drop_down_->add_row(row, -1);
}

void combo::filter_entries(const std::string& text) {
  if (!drop_down_) return;
  filtered_entries_.clear();
  drop_down_->clear_rows();
  const std::string wanted = c_lower(text);
  if (!(options_ & free_text) || !wanted.empty()) {
    drop_down_->lock_layout();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (c_lower(entries_[i].text).find(wanted) == std::string::npos) continue;
      add_drop_down_row(entries_[i]);
      filtered_entries_.push_back(entries_[i]);
      if (static_cast<std::int32_t>(i) == selected_) drop_down_->set_selected(drop_down_->get_row_count() - 1);
    }
    drop_down_->unlock_layout(true);
  }
  place_children_of_drop_down();
  if (opens_upward_) place_drop_down();
}

std::int32_t combo::entry_index_of_row(std::int32_t row) const {
  if (row < 0 || row >= static_cast<std::int32_t>(filtered_entries_.size()) || entries_.empty()) return row;
  const combo_entry& wanted = filtered_entries_[static_cast<std::size_t>(row)];
  auto it = std::find(entries_.begin(), entries_.end(), wanted);
  return it == entries_.end() ? row : static_cast<std::int32_t>(it - entries_.begin());
}

void combo::choose_row(std::int32_t row) {
  // A row that names no entry (none current, or entries removed while the
  // event was queued) leaves the choice alone.
  const std::int32_t index = entry_index_of_row(row);
  if (get_entry(index)) set_selected_index(index);
}

void combo::reset_search() {
  if (!(options_ & keep_search)) {
    search_text_.clear();
    filtered_entries_.clear();
  }
  search_label_ = nullptr;
}

void combo::focus_search_field() {
  if (!search_label_) return;
  tolvi_interface::instance()->set_focus(search_label_);
  search_label_->set_editing(true);
}

void combo::on_drop_down_event(event& e) {
  tolvi_interface* root = tolvi_interface::instance();
  switch (e.kind()) {
    case event_kind::selection_changed:
      choose_row(e.i_value);
      close_drop_down();
      if (!root->get_focus()) root->set_focus(this);
      reset_search();
      notify_selection();
      break;
    case event_kind::cancelled:
      if (!drop_down_) break;  // the pop-up hid itself as it was being closed
      if (options_ & keep_text) set_label(search_text_);
      else set_selected_index(index_at_open_);
      close_drop_down();
      reset_search();
      notify_selection();
      break;
    case event_kind::text_validated:
      if (!search_label_) break;
      focus_search_field();
      root->on_key(e.i_value, 1);
      break;
    case event_kind::highlight_moved:
      if (e.i_value < 0 && search_label_) focus_search_field();
      if (!confirmation_) {
        choose_row(e.i_value);
        notify_selection();
      }
      break;
    default: break;
  }
}

void combo::on_search_event(event& e) {
  // A field deleted with its drop-down ends its edit with a last event.
  if (!drop_down_) return;
  if (e.s_value != search_text_) {
    filter_entries(e.s_value);
    search_text_ = e.s_value;
  }
  if (!e.s_value.empty() && (!search_label_ || search_label_->is_editing())) return;
  tolvi_interface* root = tolvi_interface::instance();
  item* target = nullptr;
  if (options_ & free_text) {
    if (!search_label_ || root->get_focus() != search_label_) return;
    set_label(search_label_->get_label());
    close_drop_down();
    target = parent_;
  } else {
    target = drop_down_;
  }
  root->set_focus(target);
}

}  // namespace ulra::tolvi
