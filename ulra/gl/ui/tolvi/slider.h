#pragma once
// The toolkit's one-dimensional value control: a bar showing a real value
// between a minimum and a maximum. The operator changes it by relative
// dragging with the pointer hidden (Shift: a tenth of the step, Ctrl+Shift:
// a thousandth; Ctrl lets the value leave the range), by the wheel (when the
// item's wheel flag is set), by Ctrl+Alt+press (back to the default value)
// or by typing into an in-place editor (F2 or a double click). Every change
// is a kind 12 event; the first event of a gesture has `b_value` set, the
// last `need_remote_update`, and with `set_undoable` the last one carries
// the value before and after the gesture so the root records one undo
// action per gesture.
//
// Looks by skin type: 4 the standard bar with a value text, 6 a container's
// scroll bar (end buttons, track and thumb, no text), 15 the flat bar in the
// highlight colour with an optional alert mark.
//
// Lifetime: owned by its container like every item; the open value editor's
// pop-up is owned by the slider and deleted with it.
//
// Thread contract: UI thread only. The drag state (anchor, `moved`) is
// process-wide: one pointer, one gesture at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

class pop_up_widget;

class slider : public item {
 public:
  // The name becomes the label; the value is also the default value.
  slider(const std::string& name, std::int32_t id, double value, double min_value, double max_value);
  // A copy never has an open editor and builds its own vertex array.
  slider(const slider& other);
  slider& operator=(const slider&) = delete;
  ~slider() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::slider); }
  void set_label(const std::string& text) override;
  // Height and width swapped for a vertical bar: its stored size is in the
  // bar's own frame (width is the length).
  ivec2 get_size() const override;

  // Nothing when equal; otherwise stored, clamped to the range unless
  // `allow_out_of_range`, and the text refreshed. No event. A value that is
  // not finite is reported and refused.
  void set_value(double value, bool allow_out_of_range = false);
  double value() const { return value_; }
  double get_default_value() const { return default_value_; }
  void set_default_value(double value) { default_value_ = value; }
  double get_min() const { return min_value_; }
  double get_max() const { return max_value_; }
  // The bound only: no clamping, no new text.
  void set_min(double value) { min_value_ = value; }
  void set_max(double value) { max_value_ = value; }
  void set_show_value(bool flag) { show_value_ = flag; }
  bool get_show_value() const { return show_value_; }
  void set_editable(bool flag) { editable_ = flag; }
  bool is_editable() const { return editable_; }
  void set_vertical(bool flag) { vertical_ = flag; }
  bool is_vertical() const { return vertical_; }
  // Positive lengths only.
  void set_length(std::int32_t length);
  void set_precision(std::int32_t decimals);
  std::int32_t get_precision() const { return slider_precision_; }
  // Decimals of the editor's first text; negative: the stream default (6).
  void set_edit_precision(std::int32_t decimals) { slider_edit_precision_ = decimals; }
  std::int32_t get_edit_precision() const { return slider_edit_precision_; }
  void set_allow_typed_out_of_range(bool flag) { allow_typed_out_of_range_ = flag; }
  void set_undoable(bool flag) { undoable_ = flag; }
  void set_alert(bool flag) { alert_ = flag; }
  // Stores the skin type and takes the height of its picture in the normal
  // state (type 4: at least 14, also without a picture; other types keep the
  // height without one); the width stays.
  void set_skin_type(std::int32_t type);
  std::int32_t get_skin_type() const { return skin_type_; }
  const std::string& get_value_text() const { return value_text_; }
  bool is_editing() const { return edit_enable_; }

  // The share of a scrolled parent's content that is visible on the bar's
  // axis: 0.2 without a parent, 1 when the parent does not scroll that way.
  double visible_fraction() const;
  // Skin type 6 only (else 0): the part under a point in the bar's own frame
  // (x along the bar): 1 back button, 2 thumb, 3 forward button, 4 track
  // before and 5 track after the thumb.
  std::int32_t scroll_bar_part(ivec2 point) const;

  // Opens the typed-value editor (a numeric label in a pop-up over the
  // slider). Opening while one is open is reported.
  void open_value_editor();
  // The editor's events: kind 7 commits the typed text, kind 23 (the pop-up
  // was dismissed) only closes the editor.
  void on_editor_event(event& e);
  void close_value_editor();

  // Empty for a scroll bar; otherwise the label, the value and the range
  // (8 significant digits), then the item's own tooltip text.
  std::string get_tooltip_text() const override;

  bool on_mouse(mouse_event& e) override;
  bool on_key(std::int32_t key, std::int32_t state) override;
  void on_mouse_enter() override;
  void on_mouse_leave() override;
  // Kind 12 with the slider's id sets the value from `d_value` unclamped
  // (no event); a value that is not finite is reported and ignored.
  void apply_event(const event& e) override;

  void init_draw(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;

  // "<slider>" wrapping "<slider_item>" (the item element), then the value,
  // range, precisions and flags. The default value is not saved.
  std::ostream& write_xml(std::ostream& os) const override;
  // Reads a "<slider>" element when one comes next, else leaves the stream
  // and the slider as they were. Values that are not finite, and
  // precisions outside 0..maximum_precision, are reported and not stored.
  void read_xml(std::istream& is) override;

  static constexpr std::int32_t maximum_precision = 17;

 private:
  void update_value_text();
  // Kind 12 with the value; with `with_states` the gesture's start value and
  // the current value as the undo and redo states.
  void raise_value_event(bool first_step, bool final_step, bool with_states);
  // Fills the vertex array for the bar's frame at (x, y).
  void build_geometry(double x, double y);
  // The hidden share a scroll bar's drag step is divided by (1 otherwise).
  double drag_scale() const;
  // The thumb's start and length along the track of a scroll bar.
  void thumb_extent(double& start, double& length) const;

  std::string value_text_;
  double start_value_ = 0.0;
  double value_ = 0.0;
  double default_value_ = 0.0;
  double min_value_ = 0.0;
  double max_value_ = 1.0;
  std::int32_t slider_precision_ = 2;
  std::int32_t slider_edit_precision_ = -1;
  bool vertical_ = false;
  bool show_value_ = true;
  bool editable_ = true;
  bool edit_enable_ = false;
  std::int32_t pressed_region_ = 0;
  std::int32_t hovered_region_ = 0;
  bool allow_typed_out_of_range_ = true;
  std::unique_ptr<pop_up_widget> value_editor_w_;
  bool undoable_ = false;
  bool alert_ = false;
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_v2f>> vertices_;
  // The editor's callbacks run later, from the root's queue: they reach the
  // slider only while it lives and only for the editor they were made for.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::uint32_t editor_generation_ = 0;
  std::function<void(event&)> editor_callback();
};

// The pointer of a relative drag, shared by every slider kind: hidden at the
// press, put back while dragging, shown at the release.
namespace hidden_pointer {
void hide();
void show();
// UI-area pixels, converted to the input window's client pixels (no
// window: nothing moves).
void warp(ivec2 ui_area_pixel);
}  // namespace hidden_pointer

// Takes down a slider's in-place value editor: out of the root's pop-up
// slot, unlinked from its owner and deleted; the keyboard focus goes back
// to `owner` when no item holds it.
void close_in_place_editor(item& owner, std::unique_ptr<pop_up_widget>& editor);

}  // namespace ulra::tolvi
