#pragma once
// The toolkit's list of rows: a scrolling container whose children are row
// widgets, one per row, each holding the row's item. Rows carry a depth,
// which turns the list into a tree (pre-order: a row's sub-tree is the run of
// following rows that are deeper) whose rows collapse and expand. The list
// keeps one current row (`selected_`) and, in selection mode 2, a set of
// selected rows in the order they were selected; it reorders and nests rows
// dragged inside it and reports drops from elsewhere.
//
// Row state: the list keeps, parallel to its row widgets, one `row_record`
// per row (depth, collapsed, selected, custom id, ...). Every operation that
// inserts, removes or moves rows keeps the records, the selection indices
// and the row widgets in step, so an index the list hands out names the same
// row until rows change, and an index that no longer names a row is ignored
// (never dereferenced).
//
// Ownership: the list owns its row widgets through the container, and
// through them the row items. It shares `rows_contextual_menu_` with every
// row item that received it.
//
// Thread contract: UI thread only. The pointer gesture flags and the drag
// rest time stamp are process-wide (one pointer, one drag at a time).

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/event.h"

namespace ulra::tolvi {

class list_item;

class list : public container {
 public:
  // What the list knows of one row besides its item.
  struct row_record {
    std::int32_t depth = 0;
    std::int32_t custom_id = -1;
    bool collapsed = true;     // the row's sub-rows are hidden
    bool has_sub_list = false;  // counts as a parent even without sub-rows
    bool draggable = true;     // counted in a dragged selection
    bool selected = false;     // the row's on state
  };

  // Where an internal drop lands: before or after the row at `index`
  // (-1: nowhere).
  struct drop_place {
    std::int32_t index = -1;
    bool after = false;
    bool operator==(const drop_place&) const = default;
  };

  static constexpr std::int32_t no_depth = 2147483647;
  // The event kind of an internal move (recorded by cues with this number).
  static constexpr event_kind rows_moved = static_cast<event_kind>(14);

  list(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
       ivec2 position = {});
  ~list() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::list); }

  // --- rows ------------------------------------------------------------------------

  // Takes ownership of `row_item` and shows it as a row at `position` (at or
  // past the end appends) with the depth and custom id; a null item or a
  // negative position is ignored (a null item is deleted by nobody: there is
  // none). Selection indices at or after the position move up by one.
  void insert_row(item* row_item, std::int32_t position, std::int32_t depth, std::int32_t custom_id);
  // The list's rows proper: a list item with its expander, its custom id
  // and collapsed, sub-list and draggable flags as the owner set them.
  void insert_item(list_item* row_entry, std::int32_t position, std::int32_t depth);
  void add_item(list_item* row_entry);
  // After the parent's sub-tree, one level deeper; appended at depth 0 when
  // the parent is null or not a row of this list.
  void add_sub_item(const list_item* parent_entry, list_item* row_entry);
  using container::add_item;
  // The row's list item; null when out of range or the row holds another
  // kind.
  list_item* list_item_at(std::int32_t position) const;
  // Removes the item's row with its sub-tree; nothing for null or an item
  // that is not a row of this list.
  void remove_item(const list_item* entry);
  using container::remove_item;
  // The rows' list items in row order.
  std::vector<list_item*> get_list_items() const;
  list_item* find_by_custom_id(std::int32_t custom_id) const;
  list_item* get_selected_item() const { return list_item_at(selected_); }
  // In selection order.
  std::vector<list_item*> get_selected_items() const;
  void set_selected_item(const list_item* entry);
  // Appends at depth 0.
  void add_row(item* row_item, std::int32_t custom_id);
  // Inserts after the parent row's sub-tree, one level deeper; appended at
  // depth 0 when the parent index names no row.
  void add_sub_row(std::int32_t parent, item* row_item, std::int32_t custom_id);
  // Removes and deletes the row and its sub-tree. Selected positions after
  // it move down; a current or anchor row removed becomes -1. No event.
  void remove_row(std::int32_t position);
  // With the layout locked, removes the row at `position` up to `count`
  // times (all following rows when `count` is negative).
  void remove_rows(std::int32_t position, std::int32_t count);
  // The direct sub-rows (each with its own sub-tree).
  void remove_sub_rows(std::int32_t position);
  // No rows, no selection, flat; the row width becomes the list's width less
  // twice its margin.
  void clear_rows();

  std::int32_t get_row_count() const { return static_cast<std::int32_t>(rows_.size()); }
  // The row's item; null for a position out of range or a row widget that
  // lost its item.
  item* item_at(std::int32_t position) const;
  // The row widget at the position; null when out of range.
  container* row_widget_at(std::int32_t position) const;
  const row_record* record_at(std::int32_t position) const;
  std::int32_t index_of_custom_id(std::int32_t custom_id) const;
  // Position of the row whose item is `it` (or holds it); -1 when none.
  std::int32_t index_of_item(const item* it) const;

  void set_row_depth(std::int32_t position, std::int32_t depth);
  void set_row_has_sub_list(std::int32_t position, bool flag);
  void set_row_draggable(std::int32_t position, bool flag);

  // --- tree ------------------------------------------------------------------------

  // The rows after the row that are deeper (its sub-tree), in order.
  std::vector<std::int32_t> sub_tree(std::int32_t position) const;
  // The rows of the sub-tree exactly one level deeper.
  std::vector<std::int32_t> children(std::int32_t position) const;
  // The nearest earlier row with a smaller depth; -1 at depth 0 or out of
  // range.
  std::int32_t parent(std::int32_t position) const;
  bool is_in_sub_tree(std::int32_t ancestor, std::int32_t position) const;
  bool has_sub_rows(std::int32_t position) const;
  bool is_collapsed(std::int32_t position) const;
  // Shown by the layout (not inside a collapsed sub-tree, item visible).
  bool is_row_shown(std::int32_t position) const;
  bool all_rows_hidden() const;
  std::int32_t get_max_depth() const { return max_depth_; }

  // Expanding never changes the selection; collapsing deselects the rows it
  // hides (kind 13 when any was, then kind 19).
  void expand(std::int32_t position, bool recursive);
  void collapse(std::int32_t position, bool recursive);
  void set_ancestors_expanded(std::int32_t custom_id, bool expand);

  // --- selection (no events) -------------------------------------------------------

  void set_selection_mode(std::int32_t mode);
  std::int32_t get_selection_mode() const { return selection_mode_; }
  void set_selected(std::int32_t position);
  void set_selected_by_custom_id(std::int32_t custom_id);
  std::int32_t get_selected() const { return selected_; }
  std::int32_t get_anchor() const { return anchor_; }
  void add_to_selection(std::int32_t position);
  void add_to_selection_if_multiple(std::int32_t position);
  void deselect(std::int32_t position);
  void deselect_if_multiple(std::int32_t position);
  bool is_selected(std::int32_t position) const;
  void clear_selection();
  const std::vector<std::int32_t>& get_selection() const { return multi_selection_; }
  void set_multiple_selection(const std::vector<std::int32_t>& positions, std::int32_t current);
  void set_multiple_selection_by_custom_ids(const std::vector<std::int32_t>& ids, std::int32_t current_id);
  void select_with_sub_tree(std::int32_t position, bool include_row);
  // Opens the in-place editor of the current row's list item when it is
  // editable.
  void edit_current_row();

  // --- settings --------------------------------------------------------------------

  // Here and on every row's list item.
  void set_editable(bool flag);
  bool is_editable() const { return editable_; }
  void set_items_draggable(bool flag) { items_draggable_ = flag; }
  bool are_items_draggable() const { return items_draggable_; }
  void set_allow_internal_drops(bool flag) { allow_internal_drops_ = flag; }
  bool allows_internal_drops() const { return allow_internal_drops_; }
  void set_nest_on_ctrl_drop(bool flag) { nest_on_ctrl_drop_ = flag; }
  void set_defer_press(bool flag) { defer_press_ = flag; }
  void set_keyboard_navigation(bool flag) { keyboard_navigation_ = flag; }
  void set_show_insert_marker(bool flag) { show_insert_marker_ = flag; }
  void set_indent(std::int32_t indent) { indent_ = indent; }
  std::int32_t get_indent() const { return indent_; }
  // Auto-size mode off; every row takes the size.
  void set_items_size(std::int32_t width, std::int32_t height);
  ivec2 get_items_size() const { return items_size_; }
  bool is_auto_size_mode() const { return auto_size_mode_; }
  void set_rows_contextual_menu(std::shared_ptr<container> menu);

  // --- events ----------------------------------------------------------------------

  // An event of the kind carrying the selection fields.
  event make_selection_event(event_kind kind) const;
  void raise_selection_event(event_kind kind);
  // An event a row's item raised: kinds 7, 0 and 10 are raised again as the
  // list's, with `i_value` the row's position; others are dropped, and so is
  // any event of a row removed meanwhile.
  void on_row_event(const item* source, const event& e);
  // A click on a row's expander: expands or collapses the row (the whole
  // sub-tree with Ctrl held).
  void on_expander_event(const item* source, const event& e);
  // Replays kinds 13, 14 and 7 addressed to the list; raises nothing.
  void apply_event(const event& e) override;

  // --- layout and state ------------------------------------------------------------

  // Places and shows or hides the rows (tree indentation, collapsed
  // sub-trees), then the container's stacking.
  void layout() override;
  // "<list>\n", the container inside <list_container>, the list's tags,
  // one <msi> per selected row, "</list>\n".
  std::ostream& write_xml(std::ostream& os) const override;
  // Reads a <list> element when one comes next; otherwise leaves the stream
  // and the list as they were. Malformed or hostile values are reported and
  // reading goes on; never throws.
  void read_xml(std::istream& is) override;

  // --- interaction (list_interaction_impl.cpp) -------------------------------------

  bool on_mouse(mouse_event& e) override;
  bool on_key(std::int32_t key, std::int32_t state) override;
  bool accepts_drag(const drag_record& drag) const override;
  void on_drag_over(const drag_record& drag, ivec2 point) override;
  void on_drag_leave() override;
  void on_drop(const drag_record& drag, ivec2 point) override;
  void draw_children(ivec2 origin, float opacity) override;

  // The shown row under a point in list coordinates; -1 when none.
  std::int32_t row_at_point(ivec2 point) const;
  // Where an internal drop at the point lands.
  drop_place insertion_position(ivec2 point) const;
  bool is_valid_drop_row(std::int32_t position) const;
  bool is_valid_insert_position(std::int32_t position) const;
  // Moves the selected rows with their sub-trees before or after the row at
  // `target` (after its whole sub-tree), or into it when nesting. A target
  // that names no row does nothing.
  void move_selected_items(std::int32_t target, bool after, bool nest);
  // The payload of dragging the selection out; empty rows when nothing
  // draggable is selected.
  drag_record make_drag_record() const;
  // Where the insertion marker of the hovering internal drag is drawn, in
  // list coordinates; nullopt when there is no valid place.
  std::optional<ivec2> drop_marker_position() const;
  bool is_dragging_over_self() const { return dragging_over_self_; }
  // While an internal drag hovers (every frame): a pointer within one row
  // of the bottom or top edge of the scrolling container scrolls it by a
  // tenth of a row's share of the content.
  void auto_scroll_step(ivec2 pointer);
  // --- adding rows in bulk ---
  // Appends every list item at depth 0 in order with the layout held, then
  // lays the list out once (also for an empty batch). Takes ownership; null
  // entries are skipped.
  void add_items(const std::vector<list_item*>& entries);
  using container::add_items;

 private:
  // The row widget's item (its last child), or null.
  static item* row_item(const item* row_widget);
  static list_item* as_list_item(item* it);
  // Keeps the row's list item's state with the record.
  void set_row_selected(std::int32_t position, bool flag);
  void update_max_depth();
  // Index shift of the selection after inserting (+1) or removing (-1) the
  // row at `position`.
  void shift_selection(std::int32_t position, std::int32_t delta);
  void remove_one(std::int32_t position);
  void raise_tree_event(event_kind kind, std::int32_t position);
  bool is_internal(const drag_record& drag) const;
  bool ctrl_held() const;
  void select_range(std::int32_t row);
  void toggle_row(std::int32_t row);
  std::int32_t row_axis_position(std::int32_t position) const;
  std::int32_t row_axis_size(std::int32_t position) const;
  std::array<double, 4> view_rectangle(ivec2 origin) const;
  // Moves the drop mark to the row (-1: none).
  void mark_drop_row(std::int32_t position);

  std::vector<row_record> rows_;
  std::int32_t column_x_ = 256;
  std::int32_t column_width_ = 48;
  std::int32_t selected_ = -1;
  std::int32_t anchor_ = -1;
  std::vector<std::int32_t> multi_selection_;
  bool defer_press_ = false;
  std::int32_t selection_mode_ = 1;
  bool editable_ = false;
  bool items_draggable_ = false;
  bool allow_internal_drops_ = false;
  bool nest_on_ctrl_drop_ = false;
  bool dragging_over_self_ = false;
  std::shared_ptr<container> rows_contextual_menu_;
  bool auto_size_mode_ = true;
  ivec2 items_size_{120, 16};
  std::int32_t auto_width_ = 0;
  std::int32_t max_depth_ = 0;
  std::int32_t indent_ = 20;
  bool keyboard_navigation_ = true;
  bool show_insert_marker_ = true;
  // The rows the last layout showed, in order (kept by `layout`, read by
  // every frame's drawing without allocating).
  std::vector<std::int32_t> shown_rows_;
  std::size_t shown_rows_rows_ = 0;
  std::int32_t drop_row_ = -1;  // the row marked as a drop target  // the row count `shown_rows_` was made for
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>> marker_buffer_;
  // Held only by the list; the rows' callbacks keep weak references, so a
  // callback queued before the list's destruction finds it gone.
  std::shared_ptr<list*> alive_;
};

}  // namespace ulra::tolvi
