#pragma once
// A pad editing a point (x, y) inside a rectangular range: a dark square
// with a crosshair through the current point and, below it, the caption and
// the point as text. The operator drags it with the pointer hidden (the
// pointer goes back to the press position after every step, so a drag never
// runs out of screen; Shift: a tenth of the step; Ctrl: both axes by the
// same step, stopping at the first bound), restores the default point with
// Ctrl+Alt+press, or types "x y" (or one number for both) into an in-place
// editor opened by F2 or a double click. Every change is a kind 12 event
// with x in `a_data` and y in `b_data`; the first event of a gesture has
// `b_value` set, the last `need_remote_update`, and with `set_undoable` the
// last one carries the point before and after the gesture.
//
// Lifetime: owned by its container; the open editor's pop-up is owned by the
// pad and deleted with it.
//
// Thread contract: UI thread only. Whether the current gesture has moved is
// process-wide: one pointer, one gesture at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

class pop_up_widget;

// A point of the pad.
struct point_2d {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const point_2d&) const = default;
};

class slider_2d : public item {
 public:
  // The name becomes the label; the value is also the default point.
  slider_2d(const std::string& name, std::int32_t id, point_2d value, point_2d min_value, point_2d max_value);
  // A copy never has an open editor and builds its own vertex array.
  slider_2d(const slider_2d& other);
  slider_2d& operator=(const slider_2d&) = delete;
  ~slider_2d() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::slider_2d); }
  void set_label(const std::string& text) override;

  // Stores the point, each coordinate clamped to its range unless
  // `allow_out_of_range`; no event. A coordinate that is not finite is
  // reported and the point kept.
  void set_value(point_2d value, bool allow_out_of_range = false);
  point_2d value() const { return value_; }
  point_2d get_default_value() const { return default_value_; }
  void set_default_value(point_2d value) { default_value_ = value; }
  point_2d get_min() const { return min_value_; }
  point_2d get_max() const { return max_value_; }
  // The corner only: no clamping.
  void set_min_value(point_2d value) { min_value_ = value; }
  void set_max_value(point_2d value) { max_value_ = value; }
  // Kept and saved; the drag rule does not use it.
  void set_mouse_precision(double precision) { mouse_precision_ = precision; }
  double get_mouse_precision() const { return mouse_precision_; }
  // Decimals of the shown point, 0 to `maximum_precision`.
  void set_precision(std::int32_t decimals);
  std::int32_t get_precision() const { return slider_precision_; }
  // Decimals of the editor's first text; negative: the stream default.
  void set_edit_precision(std::int32_t decimals) { slider_edit_precision_ = decimals; }
  std::int32_t get_edit_precision() const { return slider_edit_precision_; }
  void set_invert_x(bool flag) { invert_x_ = flag; }
  void set_invert_y(bool flag) { invert_y_ = flag; }
  void set_show_value(bool flag) { show_value_ = flag; }
  bool get_show_value() const { return show_value_; }
  void set_editable(bool flag) { editable_ = flag; }
  bool is_editable() const { return editable_; }
  void set_allow_typed_out_of_range(bool flag) { allow_typed_out_of_range_ = flag; }
  void set_undoable(bool flag) { undoable_ = flag; }
  // "label: " or empty; then the point as "x y".
  const std::string& get_caption_text() const { return caption_text_; }
  const std::string& get_value_text() const { return value_text_; }
  bool is_editing() const { return edit_enable_; }

  // Opens the typed-point editor over the value line. Opening while one is
  // open is reported.
  void open_value_editor();
  // Kind 7 commits the typed text, kind 23 (pop-up dismissed) only closes.
  void on_editor_event(event& e);
  void close_value_editor();

  // The label, the point and the range (8 significant digits), then the
  // item's own tooltip text.
  std::string get_tooltip_text() const override;

  bool on_mouse(mouse_event& e) override;
  bool on_key(std::int32_t key, std::int32_t state) override;
  // Kind 12 with the pad's id sets the point from `a_data` and `b_data`
  // unclamped (no event); a coordinate that is not finite is reported and
  // the point kept.
  void apply_event(const event& e) override;

  void init_draw(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;
  // Fills the vertex array for the pad at (x, y): outer and inner squares,
  // then the four crosshair arms; returns the knob's pixel position.
  ivec2 build_geometry(double x, double y);

  // "<slider_2d>" wrapping "<slider_2d_item>" (the item element), the point,
  // the range, the precisions and flags. The default point and the
  // inversion flags are not saved.
  std::ostream& write_xml(std::ostream& os) const override;
  // Reads a "<slider_2d>" element when one comes next, else leaves the
  // stream and the pad as they were. Non-finite numbers and precisions
  // outside their range are reported and not stored.
  void read_xml(std::istream& is) override;

  static constexpr std::int32_t maximum_precision = 17;

 private:
  void update_value_text();
  void raise_value_event(bool first_step, bool final_step, bool with_states);
  point_2d clamped(point_2d p) const;
  std::function<void(event&)> editor_callback();

  std::string caption_text_;
  std::string value_text_;
  std::string spare_text_;
  point_2d start_value_;
  point_2d value_;
  point_2d default_value_;
  point_2d min_value_;
  point_2d max_value_;
  double mouse_precision_ = 1.0;
  std::int32_t slider_size_ = 120;
  std::int32_t slider_precision_ = 2;
  std::int32_t slider_edit_precision_ = -1;
  bool show_value_ = true;
  bool invert_y_ = false;
  bool invert_x_ = false;
  bool editable_ = true;
  bool edit_enable_ = false;
  bool allow_typed_out_of_range_ = true;
  std::unique_ptr<pop_up_widget> value_editor_w_;
  bool undoable_ = false;
  text_cache value_text_cache_;
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_v2f>> vertices_;
  // The editor's callbacks run later, from the root's queue: they reach the
  // pad only while it lives and only for the editor they were made for.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::uint32_t editor_generation_ = 0;
};

// The pointer of a relative drag, shared by the pads and the timecode bars:
// hidden at the press, put back while dragging, shown at the release.
namespace hidden_pointer {
void hide();
void show();
// UI-area pixels, converted to the input window's client pixels.
void warp(ivec2 ui_area_pixel);
}  // namespace hidden_pointer

}  // namespace ulra::tolvi
