// Keeps one connection to the test's X server open for the whole run. The
// tools under test open and close connections of their own, and Xvfb resets
// itself whenever its last client disconnects; a connection attempted during
// that reset fails. (The program never sees this: its GL windows keep a
// connection open.)

#include <X11/Xlib.h>

namespace {

[[maybe_unused]] Display* const keeper = XOpenDisplay(nullptr);

}  // namespace
