#pragma once
// Native dialogs over a full-screen window. A file chooser or a device's
// property page cannot show above a window that covers the whole screen, so
// before one opens the foreground window is made one pixel larger than the
// rectangle it covered (which takes it out of full screen), the event that
// asked for the dialog is held for at least one application update
// (`tolvi_interface::post_event_windowed`), runs, and the window is put
// back when the root has dispatched the held events.
//
// The foreground window is the listed GL window holding the X input focus,
// else the main window; with neither, only the state changes. Every change
// of state writes its lines to standard output.
//
// State: process-wide, not the root's (full screen on and no switch pending
// at start). Thread contract: UI thread only.

#include <cstdint>

namespace ulra::tolvi {

// A window's rectangle in screen pixels, right and bottom edges exclusive.
struct screen_rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const screen_rect&) const = default;
};

// When full screen is on: saves the foreground window's rectangle, grows the
// window by one pixel each way at (0, 0), marks a switch pending for the
// current update and answers true; otherwise false.
bool leave_fullscreen();
// When full screen is off: gives the foreground window the saved size at
// (0, 0) and answers true; otherwise false. A pending switch stays pending.
bool restore_fullscreen();
// The application calls it once per update, in its view-update step: held
// events may run from the next event processing on.
void end_fullscreen_switch();
bool is_fullscreen();
// Full screen was left during the current application update.
bool is_fullscreen_switch_pending();
// The rectangle saved when full screen was last left.
screen_rect get_saved_fullscreen_rect();

}  // namespace ulra::tolvi
