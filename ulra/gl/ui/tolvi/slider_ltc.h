#pragma once
// A flat bar whose value is a frame count shown as a timecode
// ("HH:MM:SS:FF", whole frames per second of the process-wide default
// rate). The operator drags it with the pointer hidden (Shift: ten times
// slower; the value always stays in [first, last]) or types a timecode into
// an in-place editor opened by F2 or a double click (a typed timecode may
// lie beyond the last frame unless typed values are clamped). Every change
// is a kind 12 event with the frame count in `d_value`; the first event of a
// gesture has `b_value` set, the last `need_remote_update`, and with
// `set_undoable` the last one carries the count before and after.
//
// Lifetime: owned by its container; the open editor's pop-up is owned by the
// bar and deleted with it.
//
// Thread contract: UI thread only. The drag's anchor and whether it has
// moved are process-wide: one pointer, one gesture at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/item.h"
#include "ulra/timing/time.h"

namespace ulra::tolvi {

class pop_up_widget;

class slider_ltc : public item {
 public:
  // A negative first frame becomes 0, a last frame below the first becomes
  // the first; the value is kept as given.
  slider_ltc(const std::string& name, std::int32_t id, double frames, double first_frame, double last_frame);
  // A copy never has an open editor and builds its own vertex array.
  slider_ltc(const slider_ltc& other);
  slider_ltc& operator=(const slider_ltc&) = delete;
  ~slider_ltc() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::slider_ltc); }

  // Clamped to [first, last] unless `allow_out_of_range`; stored and shown
  // only when different. No event. A count that is not finite is reported
  // and refused.
  void set_value(double frames, bool allow_out_of_range = false);
  // The time converted to frames at its own rate, then as `set_value`.
  void set_time(const timing::time& t, bool allow_out_of_range = false);
  double value() const { return value_; }
  double get_min() const { return min_value_; }
  double get_max() const { return max_value_; }
  // The bound only (negative: 0; below the first: the first); the value and
  // its text stay.
  void set_min(double frames);
  void set_max(double frames);
  void set_show_value(bool flag) { show_value_ = flag; }
  bool get_show_value() const { return show_value_; }
  void set_editable(bool flag) { editable_ = flag; }
  bool is_editable() const { return editable_; }
  void set_allow_typed_out_of_range(bool flag) { allow_typed_out_of_range_ = flag; }
  void set_undoable(bool flag) { undoable_ = flag; }
  const std::string& get_value_text() const { return value_text_; }
  bool is_editing() const { return edit_enable_; }

  // Opens the timecode editor over the bar. Opening while one is open is
  // reported.
  void open_value_editor();
  // Kind 7 commits the typed timecode, kind 23 (pop-up dismissed) only
  // closes.
  void on_editor_event(event& e);
  void close_value_editor();

  bool on_mouse(mouse_event& e) override;
  bool on_key(std::int32_t key, std::int32_t state) override;
  // Kind 12 with the bar's id sets the count from `d_value` unclamped (no
  // event); a count that is not finite is reported and ignored.
  void apply_event(const event& e) override;

  void init_draw(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;
  // Fills the vertex array for the bar at (x, y); returns the fill's width.
  std::int32_t build_geometry(double x, double y);

  // "<slider_ltc>" wrapping "<slider_ltc_item>" (the item element), the
  // count, the range and the flags.
  std::ostream& write_xml(std::ostream& os) const override;
  // Reads a "<slider_ltc>" element when one comes next, else leaves the
  // stream and the bar as they were. Counts that are not finite are
  // reported and not stored; the range is taken as written.
  void read_xml(std::istream& is) override;

 private:
  void update_value_text();
  void raise_value_event(bool first_step, bool final_step, bool with_states);
  double clamped(double frames) const;
  std::function<void(event&)> editor_callback();

  timing::time time_;
  std::string value_text_;
  double start_value_ = 0.0;
  double value_ = 0.0;
  double min_value_ = 0.0;
  double max_value_ = 0.0;
  bool show_value_ = true;
  bool editable_ = true;
  bool edit_enable_ = false;
  bool allow_typed_out_of_range_ = true;
  std::unique_ptr<pop_up_widget> value_editor_w_;
  bool undoable_ = false;
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_v2f>> vertices_;
  // The editor's callbacks run later, from the root's queue: they reach the
  // bar only while it lives and only for the editor they were made for.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::uint32_t editor_generation_ = 0;
};

}  // namespace ulra::tolvi
