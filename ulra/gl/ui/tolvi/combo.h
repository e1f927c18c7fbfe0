#pragma once
// The toolkit's drop-down selector: a plain item that shows the text of
// one chosen entry out of an ordered list of (text, value) entries next to
// an arrow. The operator changes the choice with the arrow keys or the
// wheel (with the item's wheel flag); every change is reported as one event
// of kind 13 (type 12, the entry's value, text and index), after a
// "Confirmation Box" when the item asks for confirmation, with before and
// after states for undo when `undoable`.
//
// Entries keep their order; texts and values may repeat. The shown text is
// the item's label, kept equal to the chosen entry's text (or, with
// `keep_text`, left alone when nothing is chosen).
//
// A left press opens the drop-down: a pop-up holding a search field (a
// label in search mode) and a list with one row per entry; typing filters
// the rows, choosing one (click, Enter) chooses its entry and closes the
// drop-down, Escape or a click elsewhere dismisses it and brings the entry
// chosen at opening back.
//
// Ownership: the combo owns its entries, its vertex array and the open
// drop-down's pop-up (which owns the field and the list; the combo keeps
// plain pointers to them while it is open). Events of the field and the list
// reach the combo through callbacks that check the combo still lives. A
// confirmation
// box it shows belongs to the root and reaches the combo again only by id,
// so the combo may be deleted while the box is up.
// Thread contract: UI thread only.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/item.h"
#include "ulra/gl/ui/tolvi/list.h"

namespace ulra::tolvi {

class label;
class pop_up_widget;

struct combo_entry {
  std::string text;
  std::int32_t value = 0;
  bool operator==(const combo_entry&) const = default;
};

class combo : public item {
 public:
  // Flags of the options byte.
  static constexpr std::uint8_t free_text = 1;    // the search field edits the combo's own text
  static constexpr std::uint8_t keep_text = 2;    // choosing none keeps the shown text
  static constexpr std::uint8_t keep_search = 4;  // the search survives the closing of the drop-down

  // A state element holds at most this many entries, and at most
  // `max_entry_bytes` of entry text in all; the rest is reported and skipped.
  static constexpr std::size_t max_entries = 1u << 16;
  static constexpr std::size_t max_entry_bytes = std::size_t{16} << 20;

  // `tooltip` becomes the item's tooltip; the label starts empty. Skin type
  // 3, label left-aligned and centred vertically; the height is that of the
  // arrow's skin picture (type 74) when the skin has it.
  combo(const std::string& tooltip, std::int32_t id);
  ~combo() override;
  combo(const combo&) = delete;
  combo& operator=(const combo&) = delete;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::combo); }

  // --- entries (none of these sends an event) -----------------------------------

  // Appends; the first entry of an empty choice becomes the chosen one.
  void add_entry(const std::string& text, std::int32_t value);
  // Removes every entry; nothing is chosen; the shown text stays.
  void clear();
  std::int32_t size() const { return static_cast<std::int32_t>(entries_.size()); }
  const combo_entry* get_entry(std::int32_t index) const;
  // Nothing for an index out of range; the same entry stays chosen.
  void remove_entry(std::int32_t index);
  const std::vector<combo_entry>& get_entries() const { return entries_; }

  // Remembers the previous choice; shows the entry's text (an invalid index
  // shows nothing, unless `keep_text`).
  void set_selected_index(std::int32_t index);
  // The first entry with the value, the exact text, or both; none chosen and
  // false when there is none.
  bool select_value(std::int32_t value);
  bool select_text(const std::string& text);
  bool select_value_and_text(std::int32_t value, const std::string& text);
  std::int32_t selected_index() const;
  const combo_entry* selected_entry() const;
  std::int32_t selected_value() const;
  std::string selected_text() const;
  const combo_entry* entry_with_value(std::int32_t value) const;
  std::int32_t previous_index() const { return previous_; }
  std::int32_t highlighted_index() const { return highlighted_; }

  void set_options(std::uint8_t options) { options_ = options; }
  std::uint8_t get_options() const { return options_; }
  void set_undoable(bool flag) { undoable_ = flag; }
  bool is_undoable() const { return undoable_; }
  void set_drop_down_height(std::int32_t height) { drop_down_height_ = height; }

  // --- the drop-down ---------------------------------------------------------------

  // The list of the open drop-down: keys (letters and digits go to the
  // search field, Escape dismisses, Up and Down move the current row, Enter
  // chooses) and the pointer (a release over a row chooses it; outside
  // every row after a press, nothing is chosen).
  class combo_drop_down : public list {
   public:
    combo_drop_down();
    bool on_key(std::int32_t key, std::int32_t state) override;
    bool on_mouse(mouse_event& e) override;
    void on_focus(item* focused) override;
    bool is_pressed() const { return pressed_; }
  };
  // Nothing while open. Opens downward unless the list would leave the
  // bottom of the window.
  void open_drop_down();
  // Deletes the pop-up with the field and the list; no event.
  void close_drop_down();
  // The pop-up follows the combo (each draw runs it).
  void place_drop_down();
  combo_drop_down* drop_down() const { return drop_down_; }
  label* search_field() const { return search_label_; }
  bool opens_upward() const { return opens_upward_; }
  const std::vector<combo_entry>& get_filtered_entries() const { return filtered_entries_; }
  const std::string& get_search_text() const { return search_text_; }
  // Rows of the entries whose text holds `text` without regard to ASCII
  // case (every entry for an empty text; none with `free_text`).
  void filter_entries(const std::string& text);
  // The index in the entries of a row of the filtered drop-down.
  std::int32_t entry_index_of_row(std::int32_t row) const;
  std::int32_t get_drop_down_height() const { return drop_down_height_; }

  // --- operator input and replay -------------------------------------------------

  // Reports a changed choice (nothing when it did not change): kind 13 at
  // once, or a confirmation box whose answer is applied to the combo and
  // then delivered.
  virtual void notify_selection();
  // Kind 13 addressed to the combo chooses the index in `a_data`; no event.
  void apply_event(const event& e) override;
  // Up and Down (first press, skin type 3) move the choice by one, clamped.
  bool on_key(std::int32_t key, std::int32_t state) override;
  // A left press notes the choice as highlighted and previous; with the
  // wheel flag the wheel moves the choice by one, clamped.
  bool on_mouse(mouse_event& e) override;

  // --- state in the tag format ---------------------------------------------------

  // "<combo>\n", "<combo_item> ", the item's element, " </combo_item> ", one
  // "<ci>" per entry (the text on lines of its own, then the value), the
  // chosen and highlighted indexes, "</combo>\n".
  std::ostream& write_xml(std::ostream& os) const override;
  // Reads one <combo> element when it comes next (the entries held before
  // are replaced); otherwise leaves the stream and the combo as they were.
  // Malformed input is reported and read on; never throws.
  void read_xml(std::istream& is) override;

  // --- drawing ---------------------------------------------------------------------

  void init_draw(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;

 protected:
  // The event of entry k: type 12, kind 13, the entry's value and text (-1
  // and empty when k is invalid) and k in `a_data`.
  event selection_event(std::int32_t k) const;
  void move_selection(std::int32_t step);
  void add_drop_down_row(const combo_entry& entry);
  void place_children_of_drop_down();
  void choose_row(std::int32_t row);
  void reset_search();
  void focus_search_field();
  void on_drop_down_event(event& e);
  void on_search_event(event& e);

  std::vector<combo_entry> entries_;
  std::vector<combo_entry> filtered_entries_;
  std::int32_t selected_ = -1;
  std::int32_t highlighted_ = -1;
  std::int32_t previous_ = -1;
  std::int32_t index_at_open_ = -1;
  std::int32_t drop_down_height_ = 320;
  std::int32_t arrow_skin_type_ = 74;
  bool undoable_ = false;
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>> face_buffer_;
  std::string search_text_;
  bool opens_upward_ = false;
  std::uint8_t options_ = 0;
  pop_up_widget* pop_up_w_ = nullptr;
  combo_drop_down* drop_down_ = nullptr;
  label* search_label_ = nullptr;
  // Callbacks hold a weak reference: a field or list event queued before
  // the combo was deleted finds it gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Fills the combo box with that id (type 12; null when there is none) with
// one entry per network adapter address, "address - name" with the network
// number (address AND mask) as its value, when the adapter count differs
// from its size or `force` is set; the entry chosen before is chosen again
// by its text. Returns the combo box.
combo* refresh_adapter_combo(std::int32_t id, bool force);

}  // namespace ulra::tolvi
