#pragma once
// A separator bar, horizontal or vertical, of a given thickness; made
// manipulable it is a splitter: each step of a drag started on it raises
// kind 8 with the movement since the previous step across the line
// (`a_data` for a vertical line, `b_data` for a horizontal one; the other is
// 0), and a double click raises kind 5. The line never moves itself: its
// owner moves the panes and the line with them.
//
// Thread contract: UI thread (drawing on the toolkit's GL thread).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

// The platform's sizing cursors.
inline constexpr std::int32_t west_east_cursor = 32644;
inline constexpr std::int32_t north_south_cursor = 32645;

class line : public item {
 public:
  // Horizontal, 1 pixel thick, 120 x 8.
  line(const std::string& label, std::int32_t id);
  // No text; the given size, thickness and direction.
  line(std::int32_t width, std::int32_t height, float line_width, bool vertical, std::int32_t id);
  // Member-wise; the copy gets its own vertex array.
  line(const line& other);
  line& operator=(const line&) = delete;
  ~line() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::line); }

  // With a manipulable line the cursor follows the direction.
  void set_vertical(bool flag);
  bool is_vertical() const { return vertical_; }
  // Negative, infinite or NaN thicknesses are refused.
  void set_line_width(float width);
  float get_line_width() const { return line_width_; }
  // The sizing cursor across the line, or the arrow when not manipulable.
  void set_manipulable(bool flag);
  bool is_manipulable() const { return manipulable_; }
  void set_show_grip(bool flag) { show_grip_ = flag; }
  bool get_show_grip() const { return show_grip_; }
  bool is_dragging() const { return dragging_; }
  std::int32_t get_cursor() const { return cursor_; }

  bool on_mouse(mouse_event& e) override;
  void init_draw(ivec2 origin, float opacity) override;
  void refresh(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;

  // <line> wrapping <line_item>, then <vertical>, <line_width> and
  // <manipulable> (read in any order; the cursor is left as it was).
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

 private:
  void drag_step(ivec2 position);
  void build_geometry(ivec2 origin);

  bool vertical_ = false;
  float line_width_ = 1.0f;
  bool manipulable_ = false;
  bool show_grip_ = true;
  bool dragging_ = false;
  ivec2 last_drag_position_;
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_v2f>> vertices_;
};

}  // namespace ulra::tolvi
