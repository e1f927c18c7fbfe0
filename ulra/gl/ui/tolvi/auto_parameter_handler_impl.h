#pragma once
// What building and refreshing parameter editors share: the value a slider
// shows for a parameter value, the int field's text and the selection
// combo's entries.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "ulra/auto_parameter.h"
#include "ulra/gl/ui/tolvi/combo.h"

namespace ulra::tolvi::auto_parameter_handler::detail {

// `value` when finite, else `fallback` when finite, else 0: sliders refuse
// values that are not finite, and a NaN shown would come back in events.
inline float shown_value(float value, float fallback) {
  if (std::isfinite(value)) return value;
  return std::isfinite(fallback) ? fallback : 0.0f;
}

// Decimal text of an integer; short enough to stay in the string's own
// storage, so a refresh allocates nothing.
inline std::string int_text(std::int32_t value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

// The caption of the time editor's play button: "Pause" while the clock
// runs (a speed that is not a number counts as running), else "Play".
inline const char* play_caption(double speed) { return speed == 0.0 ? "Play" : "Pause"; }

// The entries of `items`, then the choice: by `selected_name` while the
// value is negative, else by value.
inline void fill_selection_combo(combo& choice, const auto_parameter_selection& p) {
  choice.clear();
  for (const selection_item& entry : p.items) choice.add_entry(entry.name, entry.value);
  if (p.value < 0)
    choice.select_text(p.selected_name);
  else
    choice.select_value(p.value);
}

}  // namespace ulra::tolvi::auto_parameter_handler::detail
