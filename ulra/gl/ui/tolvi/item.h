#pragma once
// The base of every element of the toolkit: identity (id, string id, type
// number), label and font, geometry relative to the parent (position, scroll
// offset, size with minimum and maximum), visibility and enabled state,
// colours, interaction state, keyboard shortcuts, drag-and-drop acceptance
// and an optional event callback. Containers (container.h) add children.
//
// Lifetime: an item is built by the code that builds a panel and is owned by
// its parent container once added to it (`container::add_item`); it is
// destroyed with that container. Destroying an item clears the root's focus,
// hover and pop-up references to it and takes it out of its parent.
//
// Events: an item never calls the application. `raise_event` queues the
// event in the root (or, with a callback set, queues the callback), so a
// callback always runs after the operation that raised the event returned.
//
// Thread contract: UI thread only (or the draw thread while the UI thread
// waits for it); no locks.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ulra/gl/ui/tolvi/draw.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/gl/ui/tolvi/font_manager.h"
#include "ulra/gl/ui/tolvi/input_records.h"

namespace ulra::tolvi {

class container;
struct mouse_event;

struct ivec2 {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const ivec2&) const = default;
};

struct rgba {
  double r = 1.0, g = 1.0, b = 1.0, a = 1.0;
  bool operator==(const rgba&) const = default;
};

// The type numbers every class answers through `get_type`; typed look-ups
// take one (0: any) and every event carries it. Stored in files and events.
enum class item_type : std::int32_t {
  any = 0,
  button = 2,
  toggle = 3,
  slider = 4,
  slider_ltc = 5,
  pan_zoom_slider = 7,
  widget = 9,
  tab_widget = 10,
  combo = 12,
  list = 13,
  list_item = 14,
  slider_2d = 15,
  widget_gl = 17,
  color_picker = 18,
  message_box = 20,
  label = 21,
  line = 22,
  menu = 24,
  contextual_menu = 26,
  icon = 29,
  status_bar = 31,
  pop_up_widget = 39,
  check_box = 40,
  table = 41,
  // --- contextual menus ---
  sub_contextual_menu_toggle = 27,
  // --- menu bar, menu button and menu toggles ---
  sub_menu_toggle = 25,
  menu_button = 28,
  menu_toggle = 30,
  // --- document widget ---
  document_widget = 56,
};

// The arrow and text cursors of the platform's cursor numbers.
inline constexpr std::int32_t arrow_cursor = 32512;
inline constexpr std::int32_t text_cursor = 32513;

// A draw run over an item's cached vertex array.
struct draw_run {
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t mode = 0;  // GL primitive mode (5 strip, 6 fan)
};

class item {
 public:
  // Measures the label in the root's default font; the size becomes
  // (max(120, label width + 8), 16). An id of -1 is reported and kept.
  item(const std::string& label, std::int32_t id);
  // Field by field, except the parent: a copy has none until a container
  // adds it, and an assigned item keeps its own (re-indexed under the new
  // id).
  item(const item& other);
  item& operator=(const item& other);
  virtual ~item();

  // 1 for plain items, 2 for containers (look-ups descend into these).
  virtual std::int32_t get_base_type() const { return 1; }
  virtual std::int32_t get_type() const = 0;

  virtual void set_label(const std::string& text);
  virtual void set_label_alignment(const std::int32_t& horizontal, const std::int32_t& vertical);
  virtual ivec2 get_size() const { return size_; }
  std::int32_t get_width() const { return get_size().x; }
  std::int32_t get_height() const { return get_size().y; }
  ivec2 get_min_size() const { return min_size_; }
  ivec2 get_max_size() const { return max_size_; }
  virtual void set_size(std::int32_t w, std::int32_t h);
  void set_size(ivec2 s) { set_size(s.x, s.y); }
  void set_width(std::int32_t w) { set_size(w, size_.y); }
  void set_height(std::int32_t h) { set_size(size_.x, h); }
  virtual void set_min_size(std::int32_t w, std::int32_t h);
  void set_min_size(ivec2 s) { set_min_size(s.x, s.y); }
  void set_min_width(std::int32_t w) { set_min_size(w, min_size_.y); }
  void set_min_height(std::int32_t h) { set_min_size(min_size_.x, h); }
  virtual void set_max_size(std::int32_t w, std::int32_t h);
  void set_max_size(ivec2 s) { set_max_size(s.x, s.y); }
  void set_max_width(std::int32_t w) { set_max_size(w, max_size_.y); }
  void set_max_height(std::int32_t h) { set_max_size(max_size_.x, h); }
  bool is_auto_size() const { return auto_size_; }
  void set_auto_size(bool flag);
  virtual void update_layout();
  void lock_layout() { layout_lock_ = true; }
  void unlock_layout(bool refresh);
  bool is_layout_locked() const { return layout_lock_; }
  virtual void update_label_layout();
  virtual void set_enabled(bool flag) { enabled_ = flag; }
  virtual void set_visible(bool flag);
  virtual bool accepts_drag(const drag_record& drag) const;
  void set_tooltip(const std::string& text) { tooltip_ = text; }
  std::string get_tooltip() const { return tooltip_; }
  void set_accepts_focus(bool flag) { accepts_focus_ = flag; }
  bool accepts_focus() const { return accepts_focus_; }
  // Point in item coordinates; the right and bottom edges are outside.
  virtual bool contains(ivec2 p) const;

  // Drawing entry, called by the parent with the item's window origin: first
  // `init_draw` once, `refresh` while pending, then `on_draw`.
  void draw(ivec2 origin, float opacity);
  virtual void init_draw(ivec2, float) {}
  virtual void on_draw(ivec2, float) {}
  virtual void refresh(ivec2, float) { clear_draw_runs(); }

  // Detaches the item from its current parent (no deletion), then records
  // the new one. Containers call it when they take the item.
  virtual void set_parent(container* parent);
  void set_skin_type_value(std::int32_t type) { skin_type_ = type; }

  // Keyboard: the item's shortcuts (then Ctrl+C / Ctrl+V when copy and
  // paste is on); true when one fired and raised its event.
  virtual bool on_key(std::int32_t key, std::int32_t state);
  virtual bool on_char(std::int32_t) { return false; }
  virtual void on_mouse_enter();
  virtual void on_mouse_leave();
  // The focus moved to `focused`; walks up the parents.
  virtual void on_focus(item* focused);
  virtual void on_focus_lost(item* next);
  virtual void on_drag_over(const drag_record& drag, ivec2 point);
  virtual void on_drag_leave() { drop_hover_ = false; }
  virtual void on_drop(const drag_record& drag, ivec2 point);
  // Applies a replayed event addressed to the item; the item has nothing to
  // apply.
  virtual void apply_event(const event&) {}

  container* get_parent() const { return parent_; }
  void set_position(std::int32_t x, std::int32_t y);
  void set_position(ivec2 p) { set_position(p.x, p.y); }
  ivec2 get_position() const { return position_; }
  void set_offset(ivec2 o) { offset_ = o; }
  ivec2 get_offset() const { return offset_; }
  void set_placement(std::int32_t mode) { placement_ = mode; }
  std::int32_t get_placement() const { return placement_; }
  bool is_hovered() const { return hovered_; }
  bool has_focus() const { return has_focus_; }
  bool is_drop_hover() const { return drop_hover_; }
  ivec2 get_drop_position() const { return drop_position_; }
  void set_shortcuts(const std::vector<key_shortcut>& shortcuts) { shortcuts_ = shortcuts; }
  // Window coordinates (before zoom) of the top-left corner.
  ivec2 get_absolute_position() const;
  bool is_enabled() const { return enabled_; }
  bool is_visible() const { return visible_; }
  // The root shows the UI, and the item and all its ancestors are visible.
  bool is_shown() const;
  void set_font(const font_descriptor& font);
  const font_descriptor& get_font() const { return font_; }
  void set_colours(const rgba& first, const rgba& second);
  void set_auto_colour(bool flag) { auto_colour_ = flag; }
  void set_default_text_colour(bool flag) { default_text_colour_ = flag; }
  void set_text_colour(double r, double g, double b, double a);
  void set_confirmation(bool flag) { confirmation_ = flag; }
  void set_wheel_edit(bool flag) { wheel_edit_ = flag; }
  void set_layer(std::int32_t layer) { layer_ = layer; }
  std::int32_t get_layer() const { return layer_; }
  void set_copy_paste(bool flag) { copy_paste_ = flag; }
  void set_label_as_tooltip(bool flag) { label_as_tooltip_ = flag; }
  void set_zoomable_value(bool flag) { zoomable_ = flag; }
  bool is_zoomable() const { return zoomable_; }
  void set_cursor(std::int32_t cursor) { cursor_ = cursor; }
  // Drops from these sources (by id or by string id) are accepted.
  void set_accepts_drop(bool flag) { accepts_drop_ = flag; }
  void add_drop_source_id(std::int32_t id) { drop_source_ids_.push_back(id); }
  void add_drop_source_string_id(const std::string& id) { drop_source_string_ids_.push_back(id); }
  // Events raised by the item go to `callback` (at the root's next event
  // processing) instead of the root's listeners.
  void set_callback(std::function<void(event&)> callback) { callback_ = std::move(callback); }
  void add_draw_run(std::int32_t list, const draw_run& run);
  // Empties every run list but keeps its storage, so geometry rebuilt every
  // frame allocates nothing once it has been built.
  void clear_draw_runs() {
    for (std::vector<draw_run>& runs : draw_runs_) runs.clear();
  }
  const std::vector<std::vector<draw_run>>& get_draw_runs() const { return draw_runs_; }
  std::uint64_t get_last_drawn_frame() const { return last_drawn_frame_; }

  std::int32_t get_id() const { return id_; }
  const std::string& get_str_id() const { return str_id_; }
  const std::string& get_label() const { return label_; }
  const std::string& get_displayed_label() const { return displayed_label_; }
  ivec2 get_label_size() const { return label_size_; }

  // The one way an item emits an event (taken by value): fills an empty
  // name with the label and an empty string id with the item's, records the
  // modifier keys, and queues it in the root.
  void raise_event(event e);
  // Kind 0 with no value.
  void raise_activation();
  // Kind 7: the label and the label before the edit.
  void raise_label_changed();

  // --- state in the tag format -------------------------------------------------

  // Appends the <item> element (item_state_impl.cpp); subclasses wrap it in
  // their own element. Reals are written so they read back exactly; the
  // caller's stream settings are kept.
  virtual std::ostream& write_xml(std::ostream& os) const;
  // Reads one <item> element when it comes next; otherwise leaves the stream
  // and the item as they were. Malformed input is reported and read on;
  // never throws.
  virtual void read_xml(std::istream& is);
  // --- pointer input ---
  // A pointer message (pointer_records.h) with the positions relative to
  // this item; true when the item used it. The item uses none.
  virtual bool on_mouse(mouse_event& e);
  // A message the item handled still goes on to its parent.
  bool forwards_mouse_to_parent() const { return forward_mouse_to_parent_; }
  // The menu a right click on the item opens at the pointer (shared, so a
  // menu may serve several items; it never has a parent). Setting the menu
  // already held does nothing; a menu that has a parent is reported.
  void set_contextual_menu(std::shared_ptr<container> menu);
  const std::shared_ptr<container>& get_contextual_menu() const { return contextual_menu_; }
  // --- workspace layouts ---
  // Only the flag: an applied workspace puts it back after sizing the item,
  // without the relayout that `set_auto_size` runs.
  void set_auto_size_flag(bool flag) { auto_size_ = flag; }
  // --- buttons, check boxes, lines, icons ---
  // The question a confirmation box asks before the item acts.
  void set_confirmation_message(const std::string& text) { confirmation_message_ = text; }
  const std::string& get_confirmation_message() const { return confirmation_message_; }
  bool get_confirmation() const { return confirmation_; }
  // --- sliders ---
  // What the root's tooltip shows over the item: its own tooltip text here;
  // value controls put their value and range before it.
  virtual std::string get_tooltip_text() const { return tooltip_; }
  // --- lists ---
  // A list marks the row a drag would drop onto.
  void set_drop_hover(bool flag) { drop_hover_ = flag; }
  // --- parameter editors ---
  // Replaces the string id of an item with a valid id (containers index such
  // items by id, so their indexes stay exact); an item with the invalid id
  // keeps its string id, and the answer is false.
  bool set_item_str_id(const std::string& text) {
    if (id_ == invalid_id) return false;
    str_id_ = text;
    return true;
  }
  // --- undo stack panel ---
  // The look a panel gave a line: its skin type and its two colours.
  std::int32_t get_skin_type_value() const { return skin_type_; }
  const rgba& get_first_colour() const { return first_colour_; }
  const rgba& get_second_colour() const { return second_colour_; }
  // --- menu bar, menu button and menu toggles ---
  // An item that tracks the pointer inside itself (a menu bar switching
  // between its headers) hears `on_mouse_enter` on every pointer move while
  // it is the hovered item, not only when the pointer enters it.
  virtual bool follows_pointer_moves() const { return false; }

 protected:
  // A fresh event carrying the item's id, string id and type.
  event make_event(event_kind kind) const;

  bool draw_initialised_ = false;
  container* parent_ = nullptr;
  std::uint64_t visibility_time_ = 0;
  std::int32_t id_ = 0;
  std::string str_id_;
  std::int32_t skin_type_ = 1;
  std::string label_;
  std::string displayed_label_;
  std::string previous_label_;
  bool show_label_ = true;
  bool enabled_ = true;
  bool visible_ = true;
  std::uint64_t last_drawn_frame_ = 0;
  std::int32_t layer_ = 1;
  ivec2 position_;
  ivec2 offset_;
  std::int32_t placement_ = 1;
  bool auto_size_ = true;
  bool layout_lock_ = false;
  ivec2 size_{120, 16};
  ivec2 min_size_;
  ivec2 max_size_{2147483647, 2147483647};
  ivec2 label_size_;
  bool accepts_drop_ = false;
  std::vector<std::int32_t> drop_source_ids_;
  std::vector<std::string> drop_source_string_ids_;
  ivec2 drop_position_;
  bool confirmation_ = false;
  std::string confirmation_message_;
  std::string tooltip_;
  bool wheel_edit_ = false;
  bool forward_mouse_to_parent_ = false;
  bool label_as_tooltip_ = false;
  bool auto_colour_ = true;
  rgba first_colour_;
  rgba second_colour_;
  bool default_text_colour_ = true;
  rgba text_colour_{0.0, 0.0, 0.0, 1.0};
  bool copy_paste_ = false;
  bool accepts_focus_ = true;
  bool hovered_ = false;
  bool has_focus_ = false;
  bool drop_hover_ = false;
  bool pressed_ = false;
  std::vector<key_shortcut> shortcuts_;
  std::function<void(event&)> callback_;
  bool refresh_once_ = false;
  bool refresh_pending_ = true;
  bool zoomable_ = true;
  font_descriptor font_;
  std::int32_t cursor_ = arrow_cursor;
  ivec2 label_alignment_;
  std::vector<std::vector<draw_run>> draw_runs_;

  // --- pointer input ---
  std::shared_ptr<container> contextual_menu_;

  // --- drawing ---
  // The label's laid-out text for `draw_text`; redrawn without a new layout
  // while the label and font stay.
  text_cache text_cache_;

 private:
  friend class container;
  bool shortcut_fires(const key_shortcut& s, std::int32_t key, std::int32_t state,
                      const key_modifiers_state& mods) const;
};

}  // namespace ulra::tolvi
