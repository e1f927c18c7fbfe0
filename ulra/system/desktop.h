#pragma once
// Taking over the desktop of a show machine and giving it back, and ending
// the program.
//
// Start-up sets the desktop colour to black, hides the taskbar unless told to
// keep it and switches desktop composition off unless told to keep it; the
// shutdown restores composition and shows the taskbar. On X11 there is no
// taskbar or composition switch that a program owns (panels and compositors
// belong to the desktop environment): those calls keep their texts and
// results and change nothing. Whether a compositor runs is real (the
// `_NET_WM_CM_S<screen>` selection has an owner), and so is the desktop
// colour (the root window's background).
//
// `quit_application` fires `ulra::system::exit_signal()` (ulra/exit_signal.h)
// and then either asks the main loop to end (orderly) or ends the process at
// once.
//
// Thread safety: every function may be called from any thread; each X11 call
// opens its own short-lived display connection.

namespace ulra::system {

// True when a compositing manager owns the screen's composite selection;
// false without a display.
bool is_composition_enabled();

// Composition is the desktop environment's: writes "Win7 Set Aero state : "
// and `on` to standard output and answers 0, the result of an absent call.
int set_aero_state(int on);

// No taskbar belongs to this program on X11: nothing to hide or show.
void hide_taskbar();
void show_taskbar();

// Paints the root window's background in the colour; false without a display.
bool set_desktop_color(unsigned char red, unsigned char green, unsigned char blue);

// Shows the taskbar, fires the exit signal (every subscriber, in subscription
// order, on the calling thread), then:
// - orderly: records the exit code as a quit request for the main loop
//   (`quit_requested`) and returns;
// - otherwise: ends the process at once with the exit code (`_exit`: no
//   destructors, no atexit handlers, as a terminated process).
void quit_application(int exit_code, bool orderly);

// Whether an orderly quit was requested; the exit code is stored when so.
// The main loop polls it once per frame.
bool quit_requested(int* exit_code = nullptr);

}  // namespace ulra::system
