#pragma once
// An overview bar over a long timeline: the band between two handles is the
// visible window [low, high] inside the total range [min, max]. Dragging a
// handle resizes the window (zoom), dragging anywhere else moves it (pan),
// the wheel zooms around the pointer (with the item's wheel flag), and a
// double click jumps to the nearest marker. Owners draw their regions on it
// as coloured markers.
//
// Events: kind 12 with the window in `a_data` (low) and `b_data` (high) at
// every step of a gesture, `need_remote_update` on the last one; kind 33
// after a jump to a marker, with the range as well (`c_data` min, `d_data`
// max). Replayed events of both kinds are applied by `apply_event`.
//
// The class keeps min <= low < high <= max through its setters: a request
// that would break the order is reported and leaves the window as it was.
// Reading a saved element stores the values as written (finite ones only).
//
// Lifetime: owned by its container like every item; markers live as long as
// the slider.
//
// Thread contract: UI thread only. The drag's anchor and accumulated motion
// are process-wide: one pointer, one gesture at a time.

#include <cstdint>
#include <iosfwd>
#include <map>

#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

// One coloured region drawn on the bar, in range units; stored and
// replaced whole.
struct pan_zoom_marker {
  pan_zoom_marker() = default;
  explicit pan_zoom_marker(std::int32_t marker_id) : id(marker_id) {}

  std::int32_t id = invalid_id;
  double start = 0.0;
  double end = 0.0;
  bool shown = true;
  rgba colour{0.0, 0.0, 0.0, 1.0};
};

class pan_zoom_slider : public item {
 public:
  // The values are stored as given; no label; the wheel flag set; 120 x 10.
  pan_zoom_slider(std::int32_t id, double low, double high, double min_value, double max_value);
  ~pan_zoom_slider() override;

  // The parts under the pointer (`hovered_region`).
  enum region : std::int32_t { none = -1, outside = 0, band = 1, low_handle = 2, high_handle = 3 };

  // The smallest window the handles and the wheel leave.
  static constexpr double min_span = 0.000005;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::pan_zoom_slider); }

  double get_low() const { return low_value_; }
  double get_high() const { return high_value_; }
  double get_min() const { return min_value_; }
  double get_max() const { return max_value_; }
  // Low raised to min, high lowered to max; a window that is then not
  // ordered ("low_value_ < high_value_") is reported and not stored. No
  // event.
  void set_range(double low, double high);
  void set_low(double value);
  void set_high(double value);

  // With a fixed zoom the handles cannot be grabbed: only the band moves.
  void set_fixed_zoom(bool flag) { fixed_zoom_ = flag; }
  bool is_fixed_zoom() const { return fixed_zoom_; }
  // Handle width in pixels, also the track's margin at each side; sizes
  // outside 0 to the toolkit's pixel limit are reported and refused.
  void set_knob_size(std::int32_t pixels);
  std::int32_t get_knob_size() const { return knob_size_; }
  std::int32_t get_hovered_region() const { return hovered_region_; }

  // Inserts the marker under its id or replaces the one stored there.
  void set_marker(const pan_zoom_marker& marker);
  // Change a stored marker; an unknown id is ignored.
  void set_marker_range(std::int32_t id, double start, double end);
  void set_marker_colour(std::int32_t id, const rgba& colour);
  // Null when no marker has the id; valid until the marker is replaced or
  // removed.
  const pan_zoom_marker* find_marker(std::int32_t id) const;
  void clear_markers() { markers_.clear(); }
  const std::map<std::int32_t, pan_zoom_marker>& get_markers() const { return markers_; }
  // Moves the window, keeping its width, so that the marker's start lies at
  // low + fraction x width, as far as the range allows; an unknown id does
  // nothing.
  void scroll_to_marker(std::int32_t id, double fraction);

  // A value's position in pixels from the item's left edge: the track runs
  // from the knob size to the width minus the knob size. -1 for an empty or
  // reversed range.
  double value_to_pixel(double value) const;

  bool on_mouse(mouse_event& e) override;
  void on_mouse_enter() override;
  void on_mouse_leave() override;
  // Kind 12 with the slider's id sets the window (as `set_range`); kind 33
  // jumps to marker 0.
  void apply_event(const event& e) override;
  void on_draw(ivec2 origin, float opacity) override;

  // "<pan_zoom_slider>" wrapping "<pan_zoom_slider_item>" (the item
  // element), then the window, the range and the knob size. Markers and the
  // fixed zoom are not saved.
  std::ostream& write_xml(std::ostream& os) const override;
  // Reads a "<pan_zoom_slider>" element when one comes next, else leaves the
  // stream and the slider as they were. Values that are not finite, and knob
  // sizes outside the pixel limits, are reported and not stored.
  void read_xml(std::istream& is) override;

 private:
  // Which part lies under a local x: the handles (the band with a fixed
  // zoom), inside the band, or outside it.
  std::int32_t region_at(std::int32_t x) const;
  // The same, the handles counted whatever the fixed zoom.
  std::int32_t part_at(std::int32_t x) const;
  void hover_at(std::int32_t x);
  void raise_range_event(bool final_step);
  // The window moved by `shift`, limited so that it stays inside the range.
  void move_window(double shift);
  void zoom(bool zoom_in, bool fine, std::int32_t x);

  double low_value_;
  double high_value_;
  double min_value_;
  double max_value_;
  std::map<std::int32_t, pan_zoom_marker> markers_;
  bool fixed_zoom_ = false;
  bool grab_low_ = false;
  bool grab_high_ = false;
  bool grab_band_ = false;
  std::int32_t hovered_region_ = none;
  std::int32_t knob_size_ = 6;
};

}  // namespace ulra::tolvi
