#pragma once
// One row of a list (and of the lists other widgets build on it, such as a
// combo box's drop-down): a toggle whose state says whether the row is
// selected, with what a row needs besides: its index in the list, a custom id
// chosen by the application that names the row whatever its position, a
// depth and a collapsed flag for tree-shaped lists, extra column texts, and a
// zebra-striped or selection-coloured background.
//
// A row never changes its own state on a click: the list owns the selection
// and sets it. The row hands every pointer message on to its parents, so the
// list sees each click, and its events (addressed by row index, with the
// custom id as the caller id) go to the callback the list installs when it
// inserts the row.
//
// Ownership: held by its list (through the list's row widgets) from insertion
// to removal. Thread contract: UI thread only; no locks.

#include <cstdint>
#include <string>
#include <vector>

#include "ulra/gl/ui/tolvi/toggle.h"

namespace ulra::tolvi {

class list_item : public toggle {
 public:
  // Invalid id, off, text left-aligned and centred vertically, acting on the
  // press, forwarding pointer messages to the parents, skin type 123.
  list_item(const std::string& text, std::int32_t custom_id);
  list_item(const list_item& other) = default;
  list_item& operator=(const list_item&) = delete;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::list_item); }

  // The item's label; with the label-as-tooltip flag the tooltip follows
  // even when the text did not change.
  void set_label(const std::string& text) override;

  // A click never changes a row's state by itself.
  bool flip_state() override { return state_; }
  // Kind 12 and kind 7 addressed by row (never with undo states).
  void notify_state_changed() override;
  void notify_text_changed() override;
  void notify_side_button() override;

  // The automatic background: the accent colour when selected, otherwise the
  // greys 0.1764 (odd rows) and 0.1176 (even rows).
  rgba row_colour() const;

  // Tag format: <list_item> around the toggle element and <custom_id>. Row
  // index, depth, collapsed flag, column texts and side button are the
  // list's and are not kept.
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

  // The side button passes the press on to the list only when it was not
  // hit; see the toggle for the rest of the gesture.
  bool on_mouse(mouse_event& e) override;

  // The row background of skin types 123, 46, 57 and 113.
  bool build_custom_geometry(ivec2 origin, float opacity) override;
  bool draw_custom_background(ivec2 origin, float opacity) override;

  std::int32_t get_row_index() const { return row_index_; }
  void set_row_index(std::int32_t index) { row_index_ = index; }
  std::int32_t get_custom_id() const { return custom_id_; }
  void set_custom_id(std::int32_t id) { custom_id_ = id; }
  std::int32_t get_depth() const { return depth_; }
  void set_depth(std::int32_t depth) { depth_ = depth; }
  bool is_collapsed() const { return collapsed_; }
  void set_collapsed(bool flag) { collapsed_ = flag; }
  bool has_sub_list() const { return has_sub_list_; }
  void set_has_sub_list(bool flag) { has_sub_list_ = flag; }
  bool is_draggable() const { return draggable_; }
  void set_draggable(bool flag) { draggable_ = flag; }
  std::int32_t get_column_skin_type() const { return column_skin_type_; }
  void set_column_skin_type(std::int32_t type) { column_skin_type_ = type; }
  const std::vector<std::string>& get_column_texts() const { return column_texts_; }
  void set_column_texts(std::vector<std::string> texts) { column_texts_ = std::move(texts); }

 protected:
  // A fresh event of the row: type 14, the row index as id, the custom id as
  // caller id, the string id in both string ids.
  event row_event(event_kind kind) const;

 private:
  // Plain labels, as the list shows column texts by default.
  std::int32_t column_skin_type_ = 15;
  std::vector<std::string> column_texts_;
  std::int32_t row_index_ = -1;
  std::int32_t custom_id_ = 0;
  std::int32_t depth_ = 0;
  bool collapsed_ = true;
  bool has_sub_list_ = false;
  bool draggable_ = true;
};

}  // namespace ulra::tolvi
