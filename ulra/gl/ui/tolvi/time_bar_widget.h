#pragma once
// The timecode ruler: a black strip with tick marks and timecode labels at a
// spacing chosen to read well, a red playhead triangle at the current time
// that the operator drags or double-clicks to move, and an optional
// reference time shown with a fading caption. Usually placed inside a
// horizontally scrolled container: the bar maps [0, `max_time_frame`] onto
// its whole width, and only the divisions inside the parent's view are
// drawn.
//
// All times are handled in whole frames: frame counts are taken at each
// value's own rate, times built from frame counts are at the default rate.
//
// Events: a drag step raises kind 12 with `d_value` the frame of the current
// time; the release and a double click raise it with `need_remote_update`
// (the final event of the gesture). A replayed kind 12 sets the time.
//
// Thread contract: UI thread (drawing on the toolkit's GL thread).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/item.h"
#include "ulra/timing/time.h"

namespace ulra::tolvi {

class time_bar_widget : public item {
 public:
  // At most this many labels are drawn in one frame, whatever the settings.
  static constexpr std::int32_t max_labels_per_frame = 1024;

  // No label; times 0; 120 x 30.
  explicit time_bar_widget(std::int32_t id);
  ~time_bar_widget() override;
  time_bar_widget(const time_bar_widget&) = delete;
  time_bar_widget& operator=(const time_bar_widget&) = delete;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::time_bar); }

  // --- settings (set directly by the owner) ---
  void set_current_time(const timing::time& t) { current_time_ = t; }
  const timing::time& get_current_time() const { return current_time_; }
  void set_reference_time(const timing::time& t) { reference_time_ = t; }
  const timing::time& get_reference_time() const { return reference_time_; }
  void set_max_time_frame(const timing::time& t) { max_time_frame_ = t; }
  const timing::time& get_max_time_frame() const { return max_time_frame_; }
  // Pixels: 1 to the state format's pixel limit (others are reported and
  // refused).
  void set_division_interval(std::int32_t pixels);
  std::int32_t get_division_interval() const { return division_interval_; }
  // Pixels: 0 to the pixel limit.
  void set_min_division_interval(std::int32_t pixels);
  std::int32_t get_min_division_interval() const { return min_division_interval_; }
  void set_show_reference_time(bool flag) { show_reference_time_ = flag; }
  bool get_show_reference_time() const { return show_reference_time_; }
  float get_reference_time_alpha() const { return reference_time_alpha_; }
  void set_playhead_colour(const rgba& colour) { playhead_colour_ = colour; }
  const rgba& get_playhead_colour() const { return playhead_colour_; }
  void set_show_playhead(bool flag) { show_playhead_ = flag; }
  bool get_show_playhead() const { return show_playhead_; }
  bool is_pressed() const { return pressed_; }

  // --- the ruler's geometry ---
  // The labelled step in frames and its spacing in pixels for a bar `width`
  // pixels wide; {0, 0} when the bar has no range or no width (nothing is
  // drawn then).
  struct division {
    std::int64_t frames = 0;
    double pixels = 0.0;
  };
  division compute_division(std::int32_t width) const;
  // One labelled tick: its offset from the bar's left edge and its text.
  struct tick {
    double offset = 0.0;
    std::int64_t frame = 0;
    std::string text;
  };
  // The ticks the next frame draws: from the first inside the parent's view
  // (the bar's position in its parent tells how far the parent scrolled) up
  // to one interval past its right edge; the bar's own width stands in for a
  // parent's.
  std::vector<tick> visible_ticks() const;
  // The playhead's (and the reference caption's) offset from the left edge.
  double offset_of(const timing::time& t) const;

  // One drawn frame's step of the caption's fade: 0.1 towards 1 while the
  // reference time is shown, towards 0 otherwise.
  void advance_reference_fade();

  // Raises kind 12 with the current frame; `final` marks the gesture's end.
  void raise_time_event(bool final);

  bool on_mouse(mouse_event& e) override;
  void apply_event(const event& e) override;
  void on_draw(ivec2 origin, float opacity) override;

  // <time_bar_widget> wrapping <time_bar_item>, then the times and the
  // settings (read in any order; the colour and the playhead flag are not
  // kept).
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

 private:
  std::int64_t max_frames() const;

  timing::time current_time_;
  timing::time reference_time_;
  timing::time max_time_frame_;
  std::int32_t division_interval_ = 160;
  std::int32_t min_division_interval_ = 80;
  bool show_reference_time_ = false;
  float reference_time_alpha_ = 0.0f;
  rgba playhead_colour_{1.0, 0.0, 0.0, 1.0};
  bool show_playhead_ = true;
  std::int64_t press_frame_ = 0;
  // One per drawn label, so an unchanged label keeps its laid-out run.
  std::vector<std::unique_ptr<text_cache>> label_caches_;
  text_cache reference_cache_;
  // Client-side vertices rebuilt every frame (coloured triangles).
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>> vertices_;
  std::uint32_t vertex_capacity_ = 0;
  std::vector<gl::gl_vertex_c4f_v2f> batch_;
};

}  // namespace ulra::tolvi
