#include "ulra/system/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "ulra/exit_signal.h"

namespace ulra::system {
namespace {

// The exit code of an orderly quit, or `no_quit`.
constexpr long long no_quit = -(1LL << 40);
std::atomic<long long> requested_exit{no_quit};

// One connection per call: these calls are rare, and a private connection
// needs no locking against the GL layer's windows.
class display_connection {
 public:
  display_connection() : display_(XOpenDisplay(nullptr)) {}
  ~display_connection() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  display_connection(const display_connection&) = delete;
  display_connection& operator=(const display_connection&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_;
};

}  // namespace

bool is_composition_enabled() {
  display_connection connection;
  Display* display = connection.get();
  if (display == nullptr) return false;
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  return XGetSelectionOwner(display, atom) != None;
}

int set_aero_state(int on) {
  std::printf("Win7 Set Aero state : %d\n", on);
  std::fflush(stdout);
  return 0;
}

void hide_taskbar() {}

void show_taskbar() {}

bool set_desktop_color(unsigned char red, unsigned char green, unsigned char blue) {
  display_connection connection;
  Display* display = connection.get();
  if (display == nullptr) return false;
  const int screen = DefaultScreen(display);
  XColor colour{};
  colour.red = static_cast<unsigned short>(red * 257);
  colour.green = static_cast<unsigned short>(green * 257);
  colour.blue = static_cast<unsigned short>(blue * 257);
  colour.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(display, DefaultColormap(display, screen), &colour) == 0) return false;
  const Window root = RootWindow(display, screen);
  XSetWindowBackground(display, root, colour.pixel);
  XClearWindow(display, root);
  XSync(display, False);
  return true;
}

void quit_application(int exit_code, bool orderly) {
  show_taskbar();
  exit_signal().emit();
  if (orderly) {
    requested_exit.store(exit_code, std::memory_order_release);
    return;
  }
  ::_exit(exit_code);
}

bool quit_requested(int* exit_code) {
  const long long code = requested_exit.load(std::memory_order_acquire);
  if (code == no_quit) return false;
  if (exit_code != nullptr) *exit_code = static_cast<int>(code);
  return true;
}

}  // namespace ulra::system
