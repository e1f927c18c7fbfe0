#include "ulra/gl/ui/tolvi/fullscreen_handover.h"

#include <iostream>

#include "ulra/gl/gl_window.h"

namespace ulra::tolvi {

namespace {

bool fullscreen_on = true;
bool switch_pending = false;
screen_rect saved_rect;

gl::gl_window* foreground_window() {
  for (gl::gl_window* w : gl::gl_window_manager::windows())
    if (w->is_foreground()) return w;
  return gl::gl_window_manager::main_window();
}

// The console line both directions write before their own.
void print_rect() { std::cout << "Fullscreen - Rect : " << saved_rect.right << " x " << saved_rect.bottom << '\n'; }

}  // namespace

bool leave_fullscreen() {
  if (!fullscreen_on) return false;
  fullscreen_on = false;
  switch_pending = true;
  gl::gl_window* window = foreground_window();
  if (window) {
    int x = 0, y = 0, width = 0, height = 0;
    window->get_position(x, y, width, height);
    saved_rect = {x, y, x + width, y + height};
  }
  print_rect();
  // The window manager's full-screen test compares with the screen exactly:
  // one pixel more in each direction is enough to let dialogs above it.
  if (window)
    window->set_position(0, 0, saved_rect.right - saved_rect.left + 1, saved_rect.bottom - saved_rect.top + 1, 0);
  std::cout << "Fullscreen disabled " << std::endl;
  return true;
}

bool restore_fullscreen() {
  if (fullscreen_on) return false;
  if (gl::gl_window* window = foreground_window())
    window->set_position(0, 0, saved_rect.right - saved_rect.left, saved_rect.bottom - saved_rect.top, 0);
  fullscreen_on = true;
  print_rect();
  std::cout << "Fullscreen restored " << std::endl;
  return true;
}

void end_fullscreen_switch() { switch_pending = false; }

bool is_fullscreen() { return fullscreen_on; }

bool is_fullscreen_switch_pending() { return switch_pending; }

screen_rect get_saved_fullscreen_rect() { return saved_rect; }

}  // namespace ulra::tolvi
