#pragma once
// The pointer records of the toolkit's input: `mouse_event`, the record the
// root keeps and hands to items (`item::on_mouse`), and `mouse_data`, the raw
// record the root's pointer signal and pointer callback receive.
//
// Plain values; the root fills them on the UI thread.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

// Pointer message codes (the state of `mouse_event` and `mouse_data`).
enum class pointer_code : std::int32_t {
  press = 0,
  release = 1,
  hover = 2,
  drag = 3,
  double_click = 4,
  wheel_forward = 5,
  wheel_backward = 6,
};

// Button codes; the wheel is reported as the middle button.
enum class pointer_button_code : std::int32_t { none = -1, left = 0, middle = 1, right = 2 };

// The item id of pointer records that no item consumed.
inline constexpr std::int32_t unconsumed_pointer_id = -999999998;

// The root's pointer record as an item receives it. Positions are in UI
// pixels (zoomed for items that follow the zoom, unzoomed for the others);
// the two local ones are relative to the item being called.
struct mouse_event {
  ivec2 press_position;
  ivec2 press_local;
  ivec2 mouse_position;
  ivec2 local_position;
  std::int32_t pointer_state = 1;
  std::int32_t pointer_button = 0;
  bool ctrl_down = false;
  bool alt_down = false;
  bool shift_down = false;

  bool is(pointer_code code) const { return pointer_state == static_cast<std::int32_t>(code); }
  bool is_left() const { return pointer_button == static_cast<std::int32_t>(pointer_button_code::left); }
};

// A raw pointer record for listeners outside the toolkit.
struct mouse_data {
  mouse_data() = default;
  mouse_data(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t button,
             std::int32_t state, std::int32_t item_id, const std::string& string_id, bool spare, bool ctrl,
             bool alt, bool shift)
      : mouse_string_id(string_id),
        mouse_x(x),
        mouse_y(y),
        mouse_width(width),
        mouse_height(height),
        mouse_button(button),
        mouse_state(state),
        mouse_item_id(item_id),
        mouse_spare(spare),
        mouse_ctrl_down(ctrl),
        mouse_alt_down(alt),
        mouse_shift_down(shift) {}

  std::string mouse_string_id;
  std::int32_t mouse_viewport[4] = {0, 0, 0, 0};
  std::int32_t mouse_x = 0;
  std::int32_t mouse_y = 0;
  std::int32_t mouse_width = 0;
  std::int32_t mouse_height = 0;
  std::int32_t mouse_button = 0;
  std::int32_t mouse_state = 0;
  std::int32_t mouse_item_id = 0;
  bool mouse_spare = false;
  bool mouse_ctrl_down = false;
  bool mouse_alt_down = false;
  bool mouse_shift_down = false;
};

// --- mouse data element ---
// The <mouse_data> element of a raw pointer record, kept by show data and
// saved views. The string id goes on a line of its own and must not hold a
// line feed. The reader leaves the stream and the record as they were when
// the next token is not <mouse_data>; a missing closing tag or a value that
// cannot be read is reported (a bad value ends the reading with the stream
// failed, keeping what was read).
std::ostream& write_xml(std::ostream& os, const mouse_data& record);
void read_xml(std::istream& is, mouse_data& record);

}  // namespace ulra::tolvi
