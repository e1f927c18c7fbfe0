#pragma once
// X11 and GLX helpers shared by the GL layer's _impl files. Include only from
// .cpp files: it pulls in Xlib.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace ulra::gl::x11 {

// The process's X connection, opened on first use after XInitThreads();
// null when no X server can be reached. It lives until process exit.
Display* display();

// The last X protocol error reported on the calling thread, as text; empty
// when none happened since `clear_last_error`. A process-wide handler records
// errors instead of ending the process (Xlib's default).
std::string last_error_text();
int last_error_code();
void clear_last_error();

// The visual of a pixel format (frame-buffer configuration id), or of the
// default 8-bit RGBA format for -1; null when there is none. Free with XFree.
XVisualInfo* visual_for_format(int pixel_format);

// Logical pixels per inch of the default screen: the "Xft.dpi" resource when
// the root window carries one, else the screen's size in pixels over its
// size in millimetres; 0 without a display.
float screen_dpi();
// Points the platform layer's DPI query at `screen_dpi`. Done once, when the
// connection opens (the first GL window or context).
void install_dpi_source();

}  // namespace ulra::gl::x11
