#pragma once
// The item that holds other items: every window, panel, pop-up, list, menu
// and dialog is a container or derives from one.
//
// Ownership: a container owns its children (`items_`, drawing order, the
// last on top) and deletes them when cleared or destroyed; removing without
// destroying hands a child back parentless. It shares its overlay. The
// entries of `unfold_items_` and of the index are not owned.
//
// Index: `index_` holds every item of the subtree that has a valid id or a
// non-empty string id, keyed by (id, pointer); each container repeats the
// entries of its descendants, so a look-up from any container is one search.
// Adding and removing keep the index of the container and of every ancestor
// exact.
//
// Thread contract: UI thread only; no locks.

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/item.h"
#include "ulra/gl/ui/tolvi/skin.h"
#include "ulra/status.h"

namespace ulra::tolvi {

// What `pick` looks for.
struct pick_options {
  bool containers_only = false;   // ignore plain items
  bool recursive = true;          // descend into child containers
  bool focus_targets_only = false;  // only items that accept the focus
};

// Index order: by id, then by pointer (std::less gives pointers a total order).
struct index_order {
  bool operator()(const std::pair<std::int32_t, item*>& a, const std::pair<std::int32_t, item*>& b) const {
    if (a.first != b.first) return a.first < b.first;
    return std::less<item*>()(a.second, b.second);
  }
};
using item_index = std::set<std::pair<std::int32_t, item*>, index_order>;

class container : public item {
 public:
  container(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
            ivec2 position = {});
  // Deletes the children (without relayout), then releases the overlay.
  ~container() override;
  container(const container&) = delete;
  container& operator=(const container&) = delete;

  std::int32_t get_base_type() const override { return 2; }
  // Only derived classes are ever created: the plain container reports and
  // answers 0.
  std::int32_t get_type() const override;
  // The title bar's size while collapsed.
  ivec2 get_size() const override;
  void set_visible(bool flag) override;

  // --- identity and tree-wide settings -----------------------------------------

  // Sets the string id when forced or empty; with `recursive` on the children
  // too.
  virtual void set_str_id(const std::string& text, bool recursive, bool force);
  // Here and on every descendant.
  virtual void set_zoomable(bool flag);
  virtual void show() { set_visible(true); }
  virtual void hide() { set_visible(false); }
  virtual void collapse();
  virtual void expand();
  bool is_collapsed() const { return collapsed_; }
  ivec2 get_title_bar_size() const { return has_title_bar_ ? title_bar_size_ : ivec2{}; }
  void set_title_bar_height(std::int32_t h) { title_bar_size_.y = h; }
  void set_button_size(std::int32_t s) { button_size_ = {s, s}; }

  // --- look-ups ------------------------------------------------------------------

  // This container when its id matches (whatever the type), then every
  // indexed item with the id and type (0: any).
  std::vector<item*> find_items(std::int32_t id, std::int32_t type = 0) const;
  // Pre-order walk of the whole tree (this container first) by type.
  std::vector<item*> collect_items(std::int32_t type = 0) const;
  std::vector<item*> get_items() const { return items_; }
  // With the invalid id and a non-empty string id, an item that has only a
  // string id is found.
  item* find_item(std::int32_t id, const std::string& string_id, std::int32_t type = 0) const;
  item* find_item(std::int32_t id, std::int32_t type = 0) const;
  // The item under a point in container coordinates (the far edges count as
  // inside), children topmost first.
  item* pick(ivec2 point, const pick_options& options = {}) const;
  item* get_item(std::int32_t index) const;
  // Null unless the root's type check accepts the child.
  item* get_item(std::int32_t index, std::int32_t type) const;
  item* find_first(std::int32_t type) const;
  // This container, its overlay's tree, a child or anything below a child.
  bool contains_item(const item* it) const;
  void set_children_enabled(bool flag);
  void set_children_visible(bool flag);
  // `set_label` on every item of the subtree with the id (direct: the first
  // child with it); false when none is found.
  bool set_item_label(std::int32_t id, const std::string& text, bool direct);
  std::int32_t get_item_count() const { return static_cast<std::int32_t>(items_.size()); }
  // Visible children among the first n.
  std::int32_t count_visible_items(std::int32_t n) const;
  const item_index& index() const { return index_; }

  // --- ownership -----------------------------------------------------------------

  // Deletes every child; `update_layout` when asked and there were children.
  void clear(bool relayout = true);
  // Takes ownership; a negative index or one past the end appends. A null
  // item is reported and ignored.
  void insert_item(std::int32_t index, item* it);
  void add_item(item* it);
  // Appends every non-null item with one layout at the end; empties the list.
  void add_items(std::vector<item*>& list);
  // Removes a child (deleting it with `destroy`), then `update_layout`.
  void remove_item(item* it, bool destroy);
  void remove_items_at(const std::vector<std::int32_t>& indices, bool destroy);
  void remove_items(const std::vector<item*>& list, bool destroy);
  void remove_item_at(std::int32_t index, bool destroy);
  // Removes and deletes up to `count` children from `first`.
  void remove_item_range(std::int32_t first, std::int32_t count);
  void remove_item_by_id(std::int32_t id, bool destroy);
  void set_overlay(std::shared_ptr<container> overlay);
  std::shared_ptr<container> get_overlay() const { return overlay_; }

  // --- settings ------------------------------------------------------------------

  void set_margin(std::int32_t margin);
  void set_item_spacing(std::int32_t spacing);
  void set_title_bar_visible(bool flag);
  bool has_title_bar() const { return has_title_bar_; }
  void set_closable(bool flag, std::int32_t close_skin_type);
  void set_fixed(bool flag) { fixed_ = flag; }
  bool is_fixed() const { return fixed_; }
  void set_maximize_button(bool flag) { maximize_button_ = flag; }
  void set_help_button(bool flag) { help_button_ = flag; }
  void set_grip_corner(std::int32_t corner) { grip_corner_ = corner; }
  void set_resizable(bool flag) { resizable_ = flag; }
  void set_unbounded(bool flag) { unbounded_ = flag; }
  void set_frame_colour(double r, double g, double b, double a) { frame_colour_ = {r, g, b, a}; }
  const rgba& get_frame_colour() const { return frame_colour_; }
  void set_minimizable(bool flag);
  bool is_minimizable() const { return minimizable_; }
  void set_hide_on_focus_loss(bool flag);
  void set_forward_mouse_to_parent(bool flag, bool recursive);
  void set_alignment(std::int32_t horizontal, std::int32_t vertical);
  void set_layout_direction(std::int32_t direction);
  float get_opacity() const { return opacity_; }
  void set_opacity(float opacity) { opacity_ = opacity; }
  std::uint64_t get_visibility_time() const { return visibility_time_; }

  void set_unfold_items(bool enable, const std::vector<item*>& list);
  void toggle_unfold();
  bool is_folded() const { return folded_; }
  // A `button_size_` square at `grip_corner_`, bounds inclusive; false unless
  // resizable.
  bool is_on_resize_grip(ivec2 point) const;
  // Called by the root when a menu it recorded as open is closed: the
  // container hides (a menu bar closes its pull-downs instead).
  virtual void close_menu() { hide(); }

  // Raises an event of the kind with the label and size.
  void raise_container_event(event_kind kind);

  // The topmost ancestor of the item (the item itself without a parent) when
  // it is a container.
  static container* get_topmost_container(item* it);
  // The root's focus item is the item or lies below it.
  static bool has_focus_within(const item* it);

  // --- layout and scrolling; state in the tag format ---------------------------

  // Lays the container out (`layout`, `update_scroll_offsets`,
  // `update_label_layout`), then its parent; nothing while the layout lock is
  // held, so a child's relayout climbing back here during `layout` returns at
  // once and callers can batch changes under `lock_layout`.
  void update_layout() override;
  // Fits the title into the title bar, ending a cut title in "...".
  void update_label_layout() override;
  // Content size, grid cells, own size under auto size, scroll bars, overlay,
  // then `place_children`. Recomputed from scratch every time.
  virtual void layout();
  // Positions the anchored and the stacked children (grid cells are placed by
  // `layout`).
  virtual void place_children();
  // Every child's scroll offset from the content size and the bars' values.
  void update_scroll_offsets();
  // The title bar's width from the label while there is a title bar.
  void update_title_width();
  // Nothing while that bar is hidden; otherwise the value, clamped to 0..1,
  // moves the content. A NaN is reported and ignored.
  void set_horizontal_scroll(double value);
  void set_vertical_scroll(double value);
  // Scrolls `target` so that row `row` of `count` rows is in view; nothing
  // for a null container or a single row.
  static void scroll_to_row(container* target, std::int32_t row, std::int32_t count);
  // The bar's value while it is shown, else 0.
  double get_horizontal_scroll_value() const;
  double get_vertical_scroll_value() const;
  // The children's vertical scroll offset; 0 without a vertical bar.
  std::int32_t get_vertical_scroll_offset() const;
  // This container or the nearest ancestor that shows a vertical bar; null
  // when none does.
  container* find_scrolled_ancestor();
  const ivec2& get_content_size() const { return content_size_; }
  // The share of the content width outside the view; 0 without a horizontal
  // bar.
  double get_horizontal_overflow() const;
  bool is_horizontal_scroll_shown() const { return horizontal_scroll_shown_; }
  bool is_vertical_scroll_shown() const { return vertical_scroll_shown_; }
  // A bar's rectangle in container coordinates: (length, thickness) for the
  // horizontal bar, (thickness, length) for the vertical one.
  ivec2 get_horizontal_scroll_position() const { return horizontal_scroll_position_; }
  ivec2 get_horizontal_scroll_size() const { return {horizontal_scroll_length_, scroll_bar_thickness}; }
  ivec2 get_vertical_scroll_position() const { return vertical_scroll_position_; }
  ivec2 get_vertical_scroll_size() const { return {scroll_bar_thickness, vertical_scroll_length_}; }

  // The <container> element: settings, the <item> part and every child as a
  // nested element; see container_state_impl.cpp.
  std::ostream& write_xml(std::ostream& os) const override;
  // Reads one <container> element when it comes next (the children held
  // before are deleted); otherwise leaves the stream and the container as
  // they were. Malformed input is reported and read on; never throws.
  void read_xml(std::istream& is) override;

  static constexpr std::int32_t scroll_bar_thickness = 10;
  // --- container interaction ---
  // Title-bar buttons, title drag, grip resize and wheel scroll; pointer
  // messages it does not use go to the root as raw records (a container with
  // the invalid id sends none). A hidden container ignores everything.
  bool on_mouse(mouse_event& e) override;
  // The item's shortcuts, then Ctrl+F4 closes a closable container.
  bool on_key(std::int32_t key, std::int32_t state) override;
  // The diagonal resize cursor over the grip (the pointer position is the
  // root's record).
  void on_mouse_enter() override;
  void on_mouse_leave() override;
  // With hide-on-focus-loss, a focus that leaves the container (and its
  // pop-up) hides it and raises kind 23.
  void on_focus_lost(item* next) override;
  // Replays kinds 9, 18, 19, 20 and 7 addressed to the container's id.
  void apply_event(const event& e) override;
  void set_keep_aspect(bool flag) { keep_aspect_ = flag; }
  bool is_maximized() const { return maximized_; }
  bool is_dragging() const { return dragging_; }
  bool is_resizing() const { return resizing_; }
  bool is_resize_hover() const { return resize_hover_; }
  std::optional<ivec2> get_old_position() const { return old_pos_; }
  // Title-bar button at a point in container coordinates (places counted
  // from the right end: close, maximise, minimise, unfold, help, as shown).
  enum class title_button { none, close, maximize, minimize, unfold, help };
  title_button title_button_at(ivec2 p) const;
  // --- workspace layouts ---
  // The size kept while collapsed (`get_size` then gives the title bar's).
  ivec2 get_expanded_size() const { return size_; }
  // Only the flag: no relayout, no change of size.
  void set_maximized_flag(bool flag) { maximized_ = flag; }
  bool has_maximize_button() const { return maximize_button_; }
  bool is_unfold_enabled() const { return unfold_enabled_; }

  // --- drawing (container_draw_impl.cpp) -------------------------------------------

  // Sizes the background's vertex buffer (first draw, GL context current).
  void init_draw(ivec2 origin, float opacity) override;
  // Fades the opacity towards shown or hidden over 300 ms, then draws, or
  // replays the cached picture of a `refresh_once_` container.
  void on_draw(ivec2 origin, float opacity) override;
  // Also drops the cached picture, so the next frame captures a new one.
  void refresh(ivec2 origin, float opacity) override;
  // Background, clipped children, overlay, frame, title bar with its buttons,
  // resize grip. Derived containers (menus, status bars) replace it.
  virtual void container_draw(ivec2 origin, float opacity);
  // The visible children that meet the current clip rectangle; a disabled
  // child at half the opacity.
  virtual void draw_children(ivec2 origin, float opacity);
  // `container_draw`, then the drawn window area into the cached picture.
  void draw_and_capture(ivec2 origin, float opacity);
  // Renders the container alone into "<prefix>_<label>.png" (every "/" and
  // blank of the label as "_"); the result names the file or the failure.
  status_t save_image(const std::string& prefix);
  // The container's rectangle at `position` in a colour, corners rounded
  // (radius 15% of the width), each pixel coloured once.
  void fill_rounded(ivec2 position, const rgba& colour);
  // The front message box, or the last top-level container while no box is
  // open.
  bool is_active() const;
  void set_draw_background(bool flag) { draw_background_ = flag; }
  void set_plain_title(bool flag) { plain_title_ = flag; }
  void set_own_frame_colour(bool flag) { own_frame_colour_ = flag; }
  void set_title_icon(std::shared_ptr<gl::texture> icon) { title_icon_ = std::move(icon); }
  bool has_cached_picture() const { return draw_cache_ && draw_cache_->is_valid(); }
  // --- quiet showing ---
  // `set_visible` without its side effects: a change stamps the time and
  // relays the parent out, hiding clears the opacity, and a shown top-level
  // container keeps its place in the stacking order and stays collapsed if
  // it was. For windows that must appear without taking the front.
  void set_visible_quietly(bool flag);

 protected:
  // The body of a panel element that wraps the container's own element in
  // "<container_widget>" (widgets and GL widgets): called after the panel's
  // opening tag, reads up to and including `end_tag`.
  void read_wrapped_container(std::istream& is, const std::string& end_tag);

  friend class item;
  // Adds the item (and its subtree) to this container's index and its
  // ancestors'; removal likewise.
  void index_add(item* it);
  void index_remove(item* it);
  // Detaches a child from the list and the indexes; deletes it with `destroy`.
  void detach(std::vector<item*>::iterator pos, bool destroy);

  std::vector<item*> items_;
  std::shared_ptr<container> overlay_;
  ivec2 content_size_;
  ivec2 title_bar_size_{0, 16};
  float opacity_ = 1.0f;
  std::int32_t margin_ = 2;
  rgba frame_colour_;
  std::int32_t item_spacing_ = 2;
  bool has_title_bar_ = false;
  bool fixed_ = false;
  bool closable_ = false;
  std::int32_t close_skin_type_ = 12;
  bool collapsed_ = false;
  bool minimizable_ = false;
  bool maximize_button_ = false;
  bool maximized_ = false;
  bool help_button_ = false;
  bool resizable_ = false;
  ivec2 button_size_{16, 16};
  std::int32_t horizontal_scroll_policy_ = 0;
  std::int32_t vertical_scroll_policy_ = 0;
  bool horizontal_scroll_shown_ = false;
  bool vertical_scroll_shown_ = false;
  double horizontal_scroll_value_ = 0.0;
  double vertical_scroll_value_ = 0.0;
  bool folded_ = false;
  bool unfold_enabled_ = false;
  std::int32_t layout_direction_ = 0;
  std::int32_t horizontal_alignment_ = 0;
  std::int32_t vertical_alignment_ = 1;
  std::int32_t grip_corner_ = 10;
  bool unbounded_ = false;
  bool hide_on_focus_loss_ = false;
  std::vector<item*> unfold_items_;
  item_index index_;

  // --- layout and scrolling; state in the tag format ---------------------------

  // The scroll bars' geometry (a bar exists from the first layout that needed
  // it and is then only shown or hidden); their values are the
  // `*_scroll_value_` fields above.
  bool horizontal_scroll_created_ = false;
  bool vertical_scroll_created_ = false;
  ivec2 horizontal_scroll_position_;
  ivec2 vertical_scroll_position_;
  std::int32_t horizontal_scroll_length_ = 120;
  std::int32_t vertical_scroll_length_ = 120;
  // Kept and saved; no container operation reads it.
  bool ms_flag_ = false;
  bool title_editable_ = false;
  bool draw_background_ = false;
  // --- container interaction ---
  friend class tolvi_interface;  // arrangement keeps the old geometry and the maximised state
  bool in_title_area(ivec2 p) const;
  void start_title_drag();
  // The maximised state of the topmost container (this one without parent).
  void clear_topmost_maximized();
  void release_pressed();
  // Collapses or expands, raising kind 19 or 20.
  void toggle_collapsed();
  bool close_pressed_ = false;
  bool maximize_pressed_ = false;
  bool minimize_pressed_ = false;
  bool unfold_pressed_ = false;
  bool help_pressed_ = false;
  bool dragging_ = false;
  bool resizing_ = false;
  bool resize_hover_ = false;
  bool keep_aspect_ = false;
  bool cursor_applied_ = false;
  // Position, size and content size before a drag, resize or maximise; each
  // with its own presence.
  std::optional<ivec2> old_pos_;
  std::optional<ivec2> old_size_;
  std::optional<ivec2> old_container_size_;

  // --- drawing ---
  // One title-bar button at the running offset from the right (advanced
  // by the button width whether or not the skin has its picture).
  void draw_title_button(skin_type type, skin_state state, bool pressed, ivec2 origin, float opacity,
                         std::int32_t& offset);
  // A rectangle in drawing coordinates to window pixels (y down) through
  // the zoomed or the unzoomed layer, and back.
  std::array<double, 2> to_window(double x, double y) const;
  std::array<double, 2> from_window(double x, double y) const;
  bool own_frame_colour_ = false;
  bool plain_title_ = false;
  std::shared_ptr<gl::texture> title_icon_;
  std::unique_ptr<gl::texture_rectangle> draw_cache_;
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>> background_buffer_;

  // --- sliders ---
  // The scroll bars are sliders (slider.h, where this code lives): made on
  // the first layout that shows them, then only shown or hidden, and
  // destroyed with the container (detached from it first). They are not
  // children: never saved, counted or laid out as such. The container hands
  // them the pointer messages that land on a shown bar, and the whole
  // gesture of a press that did; their value events scroll the content.
  struct scroll_bar_holder {
    scroll_bar_holder() = default;
    scroll_bar_holder(const scroll_bar_holder&) = delete;
    scroll_bar_holder& operator=(const scroll_bar_holder&) = delete;
    ~scroll_bar_holder();
    std::unique_ptr<item> bars[2];  // horizontal, vertical
    item* pressed = nullptr;
    // The bars' queued callbacks reach the container only while it lives.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
  };
  // Called by `update_scroll_offsets`: makes, places and sets the shown bars.
  void sync_scroll_bars();
  // True when the message went to a bar.
  bool scroll_bar_mouse(mouse_event& e);
  // Step 4 of the drawing: the shown bars at the container's origin.
  void draw_scroll_bars(ivec2 origin, float opacity);
  static void detach_scroll_bar(item& bar) { bar.parent_ = nullptr; }

 public:
  // The bar of that axis once it was made (a slider), else null.
  item* get_scroll_bar(bool vertical) const { return scroll_bars_.bars[vertical ? 1 : 0].get(); }

 private:
  // Last, so the bars go first, while the rest of the container is whole.
  scroll_bar_holder scroll_bars_;

  // --- labels ---
 public:
  // A double click on the title opens the title editor when this is on.
  void set_title_editable(bool flag) { title_editable_ = flag; }
  bool is_title_editable() const { return title_editable_; }
  // Opens the title editor: an editing label with the title in a pop-up
  // this container owns, at its window position, made the root's pop-up
  // and given the focus. Its kind 7 sets the title and raises kind 7; its
  // kind 23 (dismissed) only closes it. Nothing while one is open.
  void edit_title();
  bool is_title_editing() const { return title_editing_; }
  container* get_title_editor() const { return label_editor_w_.get(); }

 private:
  void end_title_edit(const event& e);
  bool title_editing_ = false;
  // The editor's queued events reach the container only while it lives;
  // declared before the editor, which may raise one as it goes.
  std::shared_ptr<int> title_editor_alive_ = std::make_shared<int>(0);
  std::unique_ptr<container> label_editor_w_;
};

}  // namespace ulra::tolvi
