// The list's rows, tree, selection, layout, events and state element.
#include <algorithm>
#include <istream>
#include <ostream>
#include <utility>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr const char* source_name = "ulra/gl/ui/tolvi/list_impl";
constexpr std::int32_t fixed_placement = 0;
// More selected rows than this cannot come from a real list; a stream that
// names more is hostile and the rest is ignored.
constexpr std::size_t max_read_selection = std::size_t{1} << 20;

void write_tag(std::ostream& os, const char* name, std::int32_t value) {
  os << '<' << name << "> " << value << " </" << name << "> ";
}

// A row widget: its pointer input goes on to the list, which owns the
// selection.
class row_widget : public widget {
 public:
  explicit row_widget(const std::string& text) : widget(text, invalid_id, true, false, false) {
    forward_mouse_to_parent_ = true;
    set_margin(0);
    set_item_spacing(0);
    set_layout_direction(1);
    set_alignment(1, 0);
    set_auto_size(false);
  }
};

}  // namespace

list::list(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed, ivec2 position)
    : container(label, id, visible, has_title_bar, fixed, position) {
  // Rows line up on the left edge, so their indentation shows the depth.
  horizontal_alignment_ = 1;
  alive_ = std::make_shared<list*>(this);
}


// --- rows ---------------------------------------------------------------------------

item* list::row_item(const item* row_widget) {
  if (!row_widget || row_widget->get_base_type() != 2) return nullptr;
  const auto* row = static_cast<const container*>(row_widget);
  // A row of a list item holds [expander, item, columns]; a row of any
  // other item holds just that item.
  const std::int32_t n = row->get_item_count();
  for (std::int32_t i = 0; i < n && i < 2; ++i)
    if (item* child = row->get_item(i); child->get_type() == static_cast<std::int32_t>(item_type::list_item))
      return child;
  return n > 0 ? row->get_item(n - 1) : nullptr;
}

item* list::item_at(std::int32_t position) const {
  // A child added past the list's own insertion has no record: not a row.
  if (position < 0 || position >= get_item_count() || position >= get_row_count()) return nullptr;
  return row_item(items_[static_cast<std::size_t>(position)]);
}

container* list::row_widget_at(std::int32_t position) const {
  if (position < 0 || position >= get_item_count()) return nullptr;
  item* row = items_[static_cast<std::size_t>(position)];
  return dynamic_cast<container*>(row);
}

const list::row_record* list::record_at(std::int32_t position) const {
  if (position < 0 || position >= get_row_count()) return nullptr;
  return &rows_[static_cast<std::size_t>(position)];
}

std::int32_t list::index_of_custom_id(std::int32_t custom_id) const {
  for (std::int32_t i = 0; i < get_row_count(); ++i)
    if (rows_[static_cast<std::size_t>(i)].custom_id == custom_id) return i;
  return -1;
}

std::int32_t list::index_of_item(const item* it) const {
  if (!it) return -1;
  for (std::int32_t i = 0; i < get_item_count(); ++i) {
    item* row = items_[static_cast<std::size_t>(i)];
    if (row == it || row_item(row) == it) return i;
    if (auto* holder = dynamic_cast<container*>(row); holder && holder->contains_item(it)) return i;
  }
  return -1;
}

void list::insert_row(item* row_item_ptr, std::int32_t position, std::int32_t depth, std::int32_t custom_id) {
  if (!row_item_ptr || position < 0) return;
  depth = std::max(0, depth);
  max_depth_ = std::max(max_depth_, depth);
  const bool appended = position >= get_row_count();
  if (appended) position = get_row_count();

  auto* row = new row_widget(row_item_ptr->get_label());
  row_item_ptr->set_placement(fixed_placement);
  row_item_ptr->set_contextual_menu(rows_contextual_menu_);
  // The root runs item callbacks later, from its queue: the list may be gone
  // by then, and the row too (its address is only compared, never used).
  row_item_ptr->set_callback([alive = std::weak_ptr<list*>(alive_), source = row_item_ptr](event& e) {
    if (const std::shared_ptr<list*> owner = alive.lock()) (*owner)->on_row_event(source, e);
  });

  // Row width: in auto-size mode the widest row sets every row's width.
  std::int32_t width = items_size_.x;
  if (auto_size_mode_) {
    if (row_item_ptr->get_width() > auto_width_) {
      auto_width_ = row_item_ptr->get_width();
      items_size_.x = auto_width_;
    }
    width = auto_width_;
  }
  row_item_ptr->set_size(width, items_size_.y);
  row->set_size(width, items_size_.y);
  auto* row_entry = as_list_item(row_item_ptr);
  if (row_entry) {
    // The expander comes first in the row; the layout shows it on rows
    // that have sub-rows.
    auto* expander = new sub_list_button("default button", invalid_id);
    expander->set_visible(false);
    expander->set_auto_size(false);
    expander->set_placement(fixed_placement);
    expander->set_callback([alive = std::weak_ptr<list*>(alive_), source = expander](event& e) {
      if (const std::shared_ptr<list*> owner = alive.lock()) (*owner)->on_expander_event(source, e);
    });
    row->add_item(expander);
    row_entry->set_editable(editable_);
    row_entry->set_depth(depth);
  }
  row->add_item(row_item_ptr);
  if (row_entry && !row_entry->get_column_texts().empty()) {
    // Extra columns to the right of the row: one label per text.
    const auto& texts = row_entry->get_column_texts();
    auto* columns = new widget("", invalid_id, true, false, false);
    columns->set_margin(0);
    columns->set_item_spacing(0);
    columns->set_layout_direction(1);
    columns->set_alignment(2, 0);
    columns->set_placement(fixed_placement);
    std::int32_t column_id = 1;
    for (const std::string& text : texts) {
      auto* cell = new label(text, column_id++);
      cell->set_auto_size(false);
      cell->set_skin_type_value(row_entry->get_column_skin_type());
      cell->set_size(std::clamp(column_width_, cell->get_min_size().x, cell->get_max_size().x), items_size_.y);
      columns->add_item(cell);
    }
    columns->set_auto_size(false);
    columns->set_size(static_cast<std::int32_t>(texts.size()) * column_width_, items_size_.y);
    row->add_item(columns);
    columns->set_position(column_x_, 0);
  }
  row->set_forward_mouse_to_parent(true, false);

  row_record record;
  record.depth = depth;
  record.custom_id = custom_id;
  if (row_entry) {
    record.collapsed = row_entry->is_collapsed();
    record.has_sub_list = row_entry->has_sub_list();
    record.draggable = row_entry->is_draggable();
    row_entry->set_state(false);  // the list owns the selection
  }
  // The record goes in first: the container lays the list out as it takes
  // the row, and the layout walks records and rows together.
  rows_.insert(rows_.begin() + position, record);
  shift_selection(position, 1);
  const bool was_locked = is_layout_locked();
  lock_layout();
  container::insert_item(appended ? -1 : position, row);
  if (!was_locked) unlock_layout(true);
}

list_item* list::as_list_item(item* it) {
  // By class, not by type number: a loaded or derived item may answer a
  // row's type without being one.
  return dynamic_cast<list_item*>(it);
}

list_item* list::list_item_at(std::int32_t position) const { return as_list_item(item_at(position)); }

void list::insert_item(list_item* row_entry, std::int32_t position, std::int32_t depth) {
  if (!row_entry) return;
  insert_row(row_entry, position, depth, row_entry->get_custom_id());
}

void list::add_item(list_item* row_entry) {
  if (row_entry) insert_item(row_entry, get_row_count(), 0);
}

void list::add_sub_item(const list_item* parent_entry, list_item* row_entry) {
  if (!row_entry) return;
  std::int32_t parent_position = -1;
  for (std::int32_t i = 0; i < get_row_count() && parent_entry && parent_position < 0; ++i)
    if (item_at(i) == parent_entry) parent_position = i;
  add_sub_row(parent_position, row_entry, row_entry->get_custom_id());
}

void list::remove_item(const list_item* entry) {
  if (!entry) return;
  const std::int32_t position = index_of_item(entry);
  if (position >= 0 && item_at(position) == entry) remove_row(position);
}

std::vector<list_item*> list::get_list_items() const {
  std::vector<list_item*> out;
  out.reserve(rows_.size());
  for (std::int32_t i = 0; i < get_row_count(); ++i)
    if (list_item* entry = list_item_at(i)) out.push_back(entry);
  return out;
}

list_item* list::find_by_custom_id(std::int32_t custom_id) const {
  return list_item_at(index_of_custom_id(custom_id));
}

std::vector<list_item*> list::get_selected_items() const {
  std::vector<list_item*> out;
  for (std::int32_t p : multi_selection_)
    if (list_item* entry = list_item_at(p)) out.push_back(entry);
  return out;
}

void list::set_selected_item(const list_item* entry) {
  const std::int32_t position = index_of_item(entry);
  if (position >= 0 && item_at(position) == entry) set_selected(position);
}

void list::set_row_selected(std::int32_t position, bool flag) {
  rows_[static_cast<std::size_t>(position)].selected = flag;
  if (list_item* entry = list_item_at(position)) entry->set_state(flag);
}

void list::set_editable(bool flag) {
  editable_ = flag;
  for (std::int32_t i = 0; i < get_row_count(); ++i)
    if (list_item* entry = list_item_at(i)) entry->set_editable(flag);
}

void list::on_expander_event(const item* source, const event& e) {
  if (e.event_type != static_cast<std::int32_t>(event_kind::activated)) return;
  std::int32_t position = -1;
  for (std::int32_t i = 0; i < get_item_count() && position < 0; ++i)
    if (const container* row = row_widget_at(i); row && row->get_item_count() > 1 && row->get_item(0) == source)
      position = i;
  if (position < 0) return;  // the row was removed meanwhile
  const bool recursive = e.key_modifiers_state.ctrl;
  if (is_collapsed(position)) expand(position, recursive);
  else collapse(position, recursive);
}

void list::add_row(item* row_item_ptr, std::int32_t custom_id) {
  insert_row(row_item_ptr, get_row_count(), 0, custom_id);
}

void list::add_sub_row(std::int32_t parent_position, item* row_item_ptr, std::int32_t custom_id) {
  if (!row_item_ptr) return;
  const row_record* parent_record = record_at(parent_position);
  if (!parent_record) {
    add_row(row_item_ptr, custom_id);
    return;
  }
  std::int32_t at = parent_position + 1;
  while (at < get_row_count() && rows_[static_cast<std::size_t>(at)].depth > parent_record->depth) ++at;
  insert_row(row_item_ptr, at, parent_record->depth + 1, custom_id);
}

void list::shift_selection(std::int32_t position, std::int32_t delta) {
  auto moved = [&](std::int32_t& index) {
    if (index < 0) return;
    if (delta < 0 && index == position) index = -1;
    else if (index >= position + (delta < 0 ? 1 : 0)) index += delta;
  };
  moved(selected_);
  moved(anchor_);
  moved(drop_row_);
  for (auto& index : multi_selection_) moved(index);
  std::erase(multi_selection_, -1);
}

void list::remove_one(std::int32_t position) {
  if (position < 0 || position >= get_row_count()) return;
  // Sub-rows first, deepest last in order so positions stay put.
  const std::int32_t depth = rows_[static_cast<std::size_t>(position)].depth;
  std::int32_t end = position + 1;
  while (end < get_row_count() && rows_[static_cast<std::size_t>(end)].depth > depth) ++end;
  for (std::int32_t i = end - 1; i >= position; --i) {
    shift_selection(i, -1);
    rows_.erase(rows_.begin() + i);
    detach(items_.begin() + i, true);
  }
}

void list::remove_row(std::int32_t position) {
  if (position < 0 || position >= get_row_count()) return;
  const bool was_locked = is_layout_locked();
  lock_layout();
  remove_one(position);
  update_max_depth();
  if (!was_locked) unlock_layout(true);
}

void list::remove_rows(std::int32_t position, std::int32_t count) {
  const bool was_locked = is_layout_locked();
  lock_layout();
  for (std::int32_t n = 0; position >= 0 && position < get_row_count() && (count < 0 || n < count); ++n)
    remove_one(position);
  update_max_depth();
  if (!was_locked) unlock_layout(true);
}

void list::remove_sub_rows(std::int32_t position) {
  const bool was_locked = is_layout_locked();
  lock_layout();
  std::vector<std::int32_t> direct = children(position);
  // From the last, so the earlier positions stay valid.
  for (auto it = direct.rbegin(); it != direct.rend(); ++it) remove_one(*it);
  update_max_depth();
  if (!was_locked) unlock_layout(true);
}

void list::clear_rows() {
  multi_selection_.clear();
  selected_ = anchor_ = drop_row_ = -1;
  max_depth_ = 0;
  rows_.clear();
  container::clear(true);
  auto_width_ = get_width() - 2 * margin_;
  if (auto_size_mode_) items_size_.x = auto_width_;
}

void list::update_max_depth() {
  max_depth_ = 0;
  for (const auto& r : rows_) max_depth_ = std::max(max_depth_, r.depth);
}

void list::set_row_depth(std::int32_t position, std::int32_t depth) {
  if (position < 0 || position >= get_row_count()) return;
  rows_[static_cast<std::size_t>(position)].depth = std::max(0, depth);
  update_max_depth();
  update_layout();
}

void list::set_row_has_sub_list(std::int32_t position, bool flag) {
  if (position < 0 || position >= get_row_count()) return;
  rows_[static_cast<std::size_t>(position)].has_sub_list = flag;
  update_layout();
}

void list::set_row_draggable(std::int32_t position, bool flag) {
  if (position < 0 || position >= get_row_count()) return;
  rows_[static_cast<std::size_t>(position)].draggable = flag;
}

void list::on_row_event(const item* source, const event& e) {
  if (e.event_type != static_cast<std::int32_t>(event_kind::text_validated) &&
      e.event_type != static_cast<std::int32_t>(event_kind::activated) &&
      e.event_type != static_cast<std::int32_t>(event_kind::dropped))
    return;
  std::int32_t position = -1;
  for (std::int32_t i = 0; i < get_item_count() && position < 0; ++i)
    if (row_item(items_[static_cast<std::size_t>(i)]) == source) position = i;
  if (position < 0) return;  // the row was removed meanwhile
  event out = e;
  out.type = get_type();
  out.id = id_;
  out.string_id = str_id_;
  out.i_value = position;
  raise_event(std::move(out));
}

// --- tree ---------------------------------------------------------------------------

std::vector<std::int32_t> list::sub_tree(std::int32_t position) const {
  std::vector<std::int32_t> out;
  const row_record* r = record_at(position);
  if (!r) return out;
  for (std::int32_t i = position + 1; i < get_row_count() && rows_[static_cast<std::size_t>(i)].depth > r->depth; ++i)
    out.push_back(i);
  return out;
}

std::vector<std::int32_t> list::children(std::int32_t position) const {
  std::vector<std::int32_t> out;
  const row_record* r = record_at(position);
  if (!r) return out;
  for (std::int32_t i : sub_tree(position))
    if (rows_[static_cast<std::size_t>(i)].depth == r->depth + 1) out.push_back(i);
  return out;
}

std::int32_t list::parent(std::int32_t position) const {
  const row_record* r = record_at(position);
  if (!r || r->depth == 0) return -1;
  for (std::int32_t i = position - 1; i >= 0; --i)
    if (rows_[static_cast<std::size_t>(i)].depth < r->depth) return i;
  return -1;
}

bool list::is_in_sub_tree(std::int32_t ancestor, std::int32_t position) const {
  const row_record* a = record_at(ancestor);
  if (!a || !record_at(position) || position <= ancestor) return false;
  for (std::int32_t i = ancestor + 1; i <= position; ++i)
    if (rows_[static_cast<std::size_t>(i)].depth <= a->depth) return false;
  return true;
}

bool list::has_sub_rows(std::int32_t position) const {
  const row_record* r = record_at(position);
  if (!r) return false;
  if (r->has_sub_list) return true;
  const row_record* next = record_at(position + 1);
  return next && next->depth > r->depth;
}

bool list::is_collapsed(std::int32_t position) const {
  const row_record* r = record_at(position);
  return r && r->collapsed;
}

bool list::is_row_shown(std::int32_t position) const {
  const container* row = row_widget_at(position);
  return row && row->is_visible();
}

bool list::all_rows_hidden() const {
  return std::none_of(items_.begin(), items_.end(), [](const item* row) { return row->is_visible(); });
}

void list::raise_tree_event(event_kind kind, std::int32_t position) {
  event e = make_event(kind);
  if (const item* it = item_at(position)) {
    e.event_name = it->get_label();
    e.caller_string_id = it->get_str_id();
  }
  e.caller_id = rows_[static_cast<std::size_t>(position)].custom_id;
  raise_event(std::move(e));
}

void list::expand(std::int32_t position, bool recursive) {
  if (!item_at(position) || !rows_[static_cast<std::size_t>(position)].collapsed) return;
  rows_[static_cast<std::size_t>(position)].collapsed = false;
  if (recursive)
    for (std::int32_t i : sub_tree(position)) rows_[static_cast<std::size_t>(i)].collapsed = false;
  update_layout();
  raise_tree_event(event_kind::expanded, position);
}

void list::collapse(std::int32_t position, bool recursive) {
  if (!item_at(position) || rows_[static_cast<std::size_t>(position)].collapsed) return;
  rows_[static_cast<std::size_t>(position)].collapsed = true;
  const std::vector<std::int32_t> hidden = sub_tree(position);
  if (recursive)
    for (std::int32_t i : hidden) rows_[static_cast<std::size_t>(i)].collapsed = true;
  update_layout();
  bool deselected = false;
  for (std::int32_t i : hidden) {
    if (is_selected(i)) {
      deselect(i);
      deselected = true;
    }
    if (i == selected_) {
      selected_ = -1;
      deselected = true;
    }
  }
  if (deselected) raise_selection_event(event_kind::selection_changed);
  raise_tree_event(event_kind::collapsed, position);
}

void list::set_ancestors_expanded(std::int32_t custom_id, bool expand_them) {
  std::int32_t at = index_of_custom_id(custom_id);
  if (at < 0) return;
  for (std::int32_t steps = rows_[static_cast<std::size_t>(at)].depth; steps > 0; --steps) {
    at = parent(at);
    if (at < 0) break;
    if (expand_them) expand(at, false);
    else collapse(at, false);
  }
}

// --- selection ----------------------------------------------------------------------

void list::set_selection_mode(std::int32_t mode) {
  selection_mode_ = mode;
  if (mode == 0) {
    selected_ = anchor_ = -1;
    clear_selection();
  } else if (mode == 1) {
    clear_selection();
    if (selected_ >= 0 && selected_ < get_row_count()) {
      multi_selection_.push_back(selected_);
      set_row_selected(selected_, true);
    }
  }
}

void list::set_selected(std::int32_t position) {
  if (selection_mode_ == 0) return;
  clear_selection();
  if (position < 0 || position >= get_row_count()) {
    selected_ = anchor_ = -1;
    return;
  }
  selected_ = anchor_ = position;
  multi_selection_.push_back(position);
  set_row_selected(position, true);
}

void list::set_selected_by_custom_id(std::int32_t custom_id) { set_selected(index_of_custom_id(custom_id)); }

void list::add_to_selection(std::int32_t position) {
  if (position < 0 || position >= get_row_count()) return;
  if (!is_selected(position)) multi_selection_.push_back(position);
  set_row_selected(position, true);
}

void list::add_to_selection_if_multiple(std::int32_t position) {
  if (selection_mode_ >= 2) add_to_selection(position);
}

void list::deselect(std::int32_t position) {
  if (multi_selection_.empty()) return;
  auto it = std::find(multi_selection_.begin(), multi_selection_.end(), position);
  if (it != multi_selection_.end()) multi_selection_.erase(it);
  if (position >= 0 && position < get_row_count()) set_row_selected(position, false);
}

void list::deselect_if_multiple(std::int32_t position) {
  if (selection_mode_ >= 2) deselect(position);
}

// The records' flags mirror `multi_selection_` exactly (every change of
// one changes the other), so membership is one look-up and a range of
// thousands of rows is selected in linear time.
bool list::is_selected(std::int32_t position) const {
  const row_record* r = record_at(position);
  return r && r->selected;
}

void list::clear_selection() {
  for (std::int32_t p : multi_selection_)
    if (p >= 0 && p < get_row_count()) set_row_selected(p, false);
  multi_selection_.clear();
}

void list::set_multiple_selection(const std::vector<std::int32_t>& positions, std::int32_t current) {
  if (selection_mode_ < 2) return;
  clear_selection();
  if (current != -1) selected_ = anchor_ = -1;
  for (std::int32_t p : positions) {
    if (p < 0 || p >= get_row_count()) continue;
    if (p == current) selected_ = anchor_ = p;
    add_to_selection(p);
  }
}

void list::set_multiple_selection_by_custom_ids(const std::vector<std::int32_t>& ids, std::int32_t current_id) {
  if (selection_mode_ < 2) return;
  std::vector<std::int32_t> positions;
  for (std::int32_t id : ids) {
    const std::int32_t p = index_of_custom_id(id);
    if (p >= 0) positions.push_back(p);
  }
  set_multiple_selection(positions, index_of_custom_id(current_id));
}

void list::select_with_sub_tree(std::int32_t position, bool include_row) {
  if (selection_mode_ < 2 || !record_at(position)) return;
  set_selected(include_row ? position : position + 1);
  for (std::int32_t i : sub_tree(position))
    if (const item* it = item_at(i); it && it->is_visible()) add_to_selection(i);
}

void list::edit_current_row() {
  list_item* entry = list_item_at(selected_);
  if (!entry || !entry->is_editable()) return;
  set_selected(selected_);
  entry->start_label_edit();
}

// --- settings -----------------------------------------------------------------------

void list::set_items_size(std::int32_t width, std::int32_t height) {
  auto_size_mode_ = false;
  items_size_ = {width, height};
  auto_width_ = width;
  const bool was_locked = is_layout_locked();
  lock_layout();
  for (std::int32_t i = 0; i < get_item_count(); ++i) {
    if (item* it = item_at(i)) it->set_size(width, height);
    items_[static_cast<std::size_t>(i)]->set_size(width, height);
  }
  if (!was_locked) unlock_layout(true);
}

void list::set_rows_contextual_menu(std::shared_ptr<container> menu) {
  rows_contextual_menu_ = std::move(menu);
  for (std::int32_t i = 0; i < get_item_count(); ++i)
    if (item* it = item_at(i)) it->set_contextual_menu(rows_contextual_menu_);
}

// --- events -------------------------------------------------------------------------

event list::make_selection_event(event_kind kind) const {
  event e = make_event(kind);
  e.i_value = -1;
  if (const item* current = item_at(selected_)) {
    e.event_name = current->get_label();
    e.s_value = current->get_label();
    e.caller_id = rows_[static_cast<std::size_t>(selected_)].custom_id;
    e.caller_string_id = current->get_str_id();
    e.i_value = selected_;
  }
  bool first = true;
  for (std::int32_t p : multi_selection_) {
    const item* it = item_at(p);
    e.l_value.push_back(it ? p : -1);
    e.l_value_ids.push_back(it ? rows_[static_cast<std::size_t>(p)].custom_id : -1);
    if (it) {
      if (!first) e.s_data += '|';
      e.s_data += it->get_label();
    }
    first = false;
  }
  return e;
}

void list::raise_selection_event(event_kind kind) { raise_event(make_selection_event(kind)); }

void list::apply_event(const event& e) {
  if (e.id != id_ || e.id == invalid_id) {
    container::apply_event(e);
    return;
  }
  switch (e.event_type) {
    case static_cast<std::int32_t>(event_kind::selection_changed):
    case static_cast<std::int32_t>(rows_moved):
      if (selection_mode_ == 1) set_selected(e.i_value);
      else if (selection_mode_ >= 2) set_multiple_selection(e.l_value, e.i_value);
      if (e.event_type == static_cast<std::int32_t>(rows_moved)) {
        // A recorded target beyond the rows (a cue replayed on a shorter
        // list) is ignored by the move itself.
        const double target = e.a_data;
        if (target >= 0 && target < get_row_count())
          move_selected_items(static_cast<std::int32_t>(target), e.c_data > 0.5, e.d_data > 0.5);
      }
      break;
    case static_cast<std::int32_t>(event_kind::text_validated):
      set_selected(e.i_value);
      if (item* current = item_at(selected_)) current->set_label(e.s_value);
      break;
    default:
      container::apply_event(e);
  }
}

// --- layout -------------------------------------------------------------------------

void list::layout() {
  const std::int32_t count = std::min(get_row_count(), get_item_count());
  ULRA_ASSERT(rows_.size() == items_.size());
  if (auto_size_mode_) {
    auto_width_ = 0;
    for (std::int32_t i = 0; i < count; ++i)
      if (item* it = item_at(i)) auto_width_ = std::max(auto_width_, it->get_width());
    items_size_.x = auto_width_;
  }
  const std::int32_t h = items_size_.y;
  shown_rows_.clear();
  std::int32_t hiding = no_depth;  // depth of the innermost collapsed ancestor
  for (std::int32_t i = 0; i < count; ++i) {
    item* row = items_[static_cast<std::size_t>(i)];
    item* it = item_at(i);
    if (!it) continue;
    row_record& r = rows_[static_cast<std::size_t>(i)];
    if (const list_item* entry = as_list_item(it)) {
      // The owner sets these on the row's item directly.
      r.has_sub_list = entry->has_sub_list();
      r.draggable = entry->is_draggable();
    }
    bool shown = it->is_visible();
    std::int32_t x = 0;
    if (max_depth_ > 0) {
      const std::int32_t d = r.depth;
      if (hiding >= d) hiding = no_depth;
      // The expander's square stands before every row of a tree, so rows of
      // one depth line up whether or not they have sub-rows.
      x = d * indent_ + h;
      if (has_sub_rows(i)) {
        shown = hiding >= d;
        if (d < hiding && r.collapsed) hiding = d;
      } else {
        shown = shown && hiding >= d;
      }
    }
    const std::int32_t width = auto_size_mode_ ? auto_width_ : items_size_.x;
    if (list_item* entry = as_list_item(it)) {
      entry->set_row_index(i);
      entry->set_depth(r.depth);
      entry->set_collapsed(r.collapsed);
    }
    if (auto* row_container = dynamic_cast<container*>(row); row_container && row_container->get_item_count() > 1) {
      item* expander = row_container->get_item(0);
      const bool parent_row = max_depth_ > 0 && has_sub_rows(i);
      if (auto* button_ptr = dynamic_cast<sub_list_button*>(expander)) {
        button_ptr->set_row_id(i);
        button_ptr->set_expanded(!r.collapsed);
      }
      if (parent_row) {
        expander->set_position(r.depth * indent_, 0);
        expander->set_size(h, h);
      }
      if (expander->is_visible() != parent_row) expander->set_visible(parent_row);
    }
    it->set_position(x, 0);
    row->set_size(x + width, h);
    if (row->is_visible() != shown) row->set_visible(shown);
    if (shown) shown_rows_.push_back(i);
  }
  shown_rows_rows_ = static_cast<std::size_t>(count) == items_.size() ? items_.size() : 0;
  container::layout();
}

// --- state --------------------------------------------------------------------------

std::ostream& list::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<list>\n<list_container> ";
  container::write_xml(os);
  os << " </list_container> ";
  write_tag(os, "selected", selected_);
  write_tag(os, "selection_mode", selection_mode_);
  write_tag(os, "editable", editable_ ? 1 : 0);
  write_tag(os, "items_draggable", items_draggable_ ? 1 : 0);
  write_tag(os, "allow_internal_drops", allow_internal_drops_ ? 1 : 0);
  write_tag(os, "auto_size_mode", auto_size_mode_ ? 1 : 0);
  os << "<items_size> " << items_size_.x << ' ' << items_size_.y << " </items_size> ";
  for (std::int32_t p : multi_selection_) os << "<msi> " << p << "</msi> ";
  os << "</list>\n";
  return os;
}

void list::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  xml_utils::read_token(is, token);
  if (token != "<list>") {
    xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, source_name);
  clear_selection();
  std::size_t selection_entries = 0;
  bool nested_failed = false;
  while (r.next(token) && token != "</list>") {
    std::int32_t value = 0;
    bool flag = false;
    if (token == "<list_container>") {
      const std::uint64_t before = state_format::reports_made();
      // The container's element brings the saved rows back as children;
      // their list state (depth, custom id) is not part of the element.
      lock_layout();
      drop_row_ = -1;
      rows_.assign(items_.size(), row_record{});
      container::read_xml(is);
      rows_.assign(items_.size(), row_record{});
      for (std::int32_t i = 0; i < get_row_count(); ++i)
        if (list_item* entry = list_item_at(i)) {
          rows_[static_cast<std::size_t>(i)].custom_id = entry->get_custom_id();
          entry->set_state(false);
        }
      selected_ = anchor_ = -1;
      max_depth_ = 0;
      // Rows read back are plain widgets: their input and their items' goes
      // on to the list as a built row's does.
      set_forward_mouse_to_parent(true, true);
      unlock_layout(true);
      if (is.fail()) {
        nested_failed = state_format::reports_made() != before;
        break;
      }
      r.expect("</list_container>", __LINE__);
    } else if (token == "<msi>") {
      if (r.read(value, "msi", __LINE__)) {
        if (++selection_entries <= max_read_selection) add_to_selection(value);
      }
      r.expect("</msi>", __LINE__);
    } else if (token == "<selected>") {
      if (r.read(value, "selected", __LINE__)) set_selected(value);
      r.expect("</selected>", __LINE__);
    } else if (token == "<selection_mode>") {
      if (r.read(value, "selection_mode", 0, 2, __LINE__)) set_selection_mode(value);
      r.expect("</selection_mode>", __LINE__);
    } else if (token == "<editable>") {
      if (r.read_flag(flag, "editable", __LINE__)) set_editable(flag);
      r.expect("</editable>", __LINE__);
    } else if (token == "<items_draggable>") {
      if (r.read_flag(flag, "items_draggable", __LINE__)) items_draggable_ = flag;
      r.expect("</items_draggable>", __LINE__);
    } else if (token == "<allow_internal_drops>") {
      if (r.read_flag(flag, "allow_internal_drops", __LINE__)) allow_internal_drops_ = flag;
      r.expect("</allow_internal_drops>", __LINE__);
    } else if (token == "<auto_size_mode>") {
      if (r.read_flag(flag, "auto_size_mode", __LINE__)) {
        auto_size_mode_ = flag;
        if (!flag) set_items_size(items_size_.x, items_size_.y);
      }
      r.expect("</auto_size_mode>", __LINE__);
    } else if (token == "<items_size>") {
      ivec2 size;
      // In auto-size mode the rows' texts set the width again, so the saved
      // size keeps the mode instead of turning it off as a caller's
      // `set_items_size` does: a list comes back as it was saved. A list
      // without rows saves a width of 0.
      if (r.read(size, "items_size", 0, state_format::max_pixels, __LINE__)) {
        if (auto_size_mode_) {
          items_size_ = size;
          update_layout();
        } else {
          set_items_size(size.x, size.y);
        }
      }
      r.expect("</items_size>", __LINE__);
    }
    if (is.fail()) break;
  }
  if (!nested_failed) r.finish(token, "</list>", __LINE__);
}

// --- adding rows in bulk ---

void list::add_items(const std::vector<list_item*>& entries) {
  const bool was_locked = is_layout_locked();
  lock_layout();
  for (list_item* entry : entries)
    if (entry) insert_item(entry, get_row_count(), 0);
  if (!was_locked) unlock_layout(true);
}

}  // namespace ulra::tolvi
