#include "ulra/system/system_tools.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>

#include <memory>

#include "ulra/log_stream.h"
#include "ulra/system/image_resource.h"

namespace ulra::system {
namespace {

Display* connection() {
  system_tools* tools = system_tools::instance();
  return static_cast<Display*>(tools->display());
}

int cursor_shape(std::uint32_t id) {
  switch (id) {
    case 32512:
      return XC_left_ptr;
    case 32513:
      return XC_xterm;
    case 32514:
      return XC_watch;
    case 32515:
      return XC_crosshair;
    case 32516:
      return XC_sb_up_arrow;
    case 32642:
      return XC_bottom_right_corner;  // north-west to south-east
    case 32643:
      return XC_bottom_left_corner;  // north-east to south-west
    case 32644:
      return XC_sb_h_double_arrow;
    case 32645:
      return XC_sb_v_double_arrow;
    case 32646:
      return XC_fleur;
    case 32648:
      return XC_X_cursor;  // not allowed
    case 32649:
      return XC_hand2;
    case 32650:
      return XC_watch;  // working in the background
    case 32651:
      return XC_question_arrow;
    default:
      return -1;
  }
}

Window focused_window(Display* display) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus == PointerRoot ? None : focus;
}

bool key_down(Display* display, const char keys[32], KeySym symbol) {
  const KeyCode code = XKeysymToKeycode(display, symbol);
  return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

bool has_xtest(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  return XTestQueryExtension(display, &event_base, &error_base, &major, &minor) == True;
}

}  // namespace

system_tools::system_tools() {
  Display* display = XOpenDisplay(nullptr);
  display_ = display;
  if (display == nullptr) {
    log_warning << "system_tools : no X display; pointer, cursor and keyboard tools do nothing.";
    return;
  }
  // A cursor without pixels, for a hidden pointer.
  const Window root = DefaultRootWindow(display);
  static const char empty[1] = {0};
  const Pixmap pixmap = XCreateBitmapFromData(display, root, empty, 1, 1);
  XColor black{};
  blank_cursor_ = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
  XFreePixmap(display, pixmap);
}

system_tools::~system_tools() {
  Display* display = static_cast<Display*>(display_);
  if (display == nullptr) return;
  if (blank_cursor_ != 0) XFreeCursor(display, blank_cursor_);
  for (const auto& [number, cursor] : cursors_) XFreeCursor(display, cursor);
  XCloseDisplay(display);
}

void system_tools::get_cursor_position(std::int32_t& x, std::int32_t& y) {
  x = 0;
  y = 0;
  Display* display = static_cast<Display*>(display_);
  if (display == nullptr) return;
  Window root_return = None, child = None;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int mask = 0;
  if (XQueryPointer(display, DefaultRootWindow(display), &root_return, &child, &root_x, &root_y, &window_x, &window_y,
                    &mask)) {
    x = root_x;
    y = root_y;
  }
}

bool system_tools::set_cursor_position(std::int32_t x, std::int32_t y) {
  Display* display = static_cast<Display*>(display_);
  if (display == nullptr) return false;
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XSync(display, False);
  return true;
}

void system_tools::set_cursor_position_in_window(std::int32_t x, std::int32_t y, unsigned long window) {
  Display* display = static_cast<Display*>(display_);
  if (display == nullptr || window == 0) return;
  int screen_x = 0, screen_y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &screen_x, &screen_y, &child)) return;
  set_cursor_position(screen_x, screen_y);
}

void system_tools::apply_cursor(unsigned long cursor) {
  Display* display = static_cast<Display*>(display_);
  const Window focus = focused_window(display);
  if (focus != None) {
    if (cursor == 0) {
      XUndefineCursor(display, focus);
    } else {
      XDefineCursor(display, focus, cursor);
    }
  }
  XFlush(display);
}

// A cursor from the program's own resource "<number>.png" (premultiplied
// ARGB, as XRender takes it), its hot spot at the top-left corner; 0 when
// there is no such resource or no RENDER extension.
static unsigned long resource_cursor(Display* display, std::uint32_t number) {
  const std::unique_ptr<bitmap> image =
      load_image_resource("", resource_name::from_id(static_cast<std::uint16_t>(number)), resource_type_raw_data);
  int event_base = 0, error_base = 0;
  if (image == nullptr || image->width <= 0 || !XRenderQueryExtension(display, &event_base, &error_base)) return 0;
  XRenderPictFormat* format = XRenderFindStandardFormat(display, PictStandardARGB32);
  if (format == nullptr) return 0;
  const Window root = DefaultRootWindow(display);
  const auto width = static_cast<unsigned>(image->width);
  const auto height = static_cast<unsigned>(image->height);
  const Pixmap pixmap = XCreatePixmap(display, root, width, height, 32);
  XImage* ximage = XCreateImage(display, nullptr, 32, ZPixmap, 0, reinterpret_cast<char*>(image->pixels.data()), width,
                                height, 32, image->stride);
  const GC gc = XCreateGC(display, pixmap, 0, nullptr);
  if (ximage != nullptr) {
    XPutImage(display, pixmap, gc, ximage, 0, 0, 0, 0, width, height);
    ximage->data = nullptr;  // the bitmap's own buffer
    XDestroyImage(ximage);
  }
  XFreeGC(display, gc);
  const Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
  const Cursor cursor = XRenderCreateCursor(display, picture, 0, 0);
  XRenderFreePicture(display, picture);
  XFreePixmap(display, pixmap);
  return cursor;
}

unsigned long system_tools::set_cursor(std::uint32_t id) {
  Display* display = static_cast<Display*>(display_);
  if (display == nullptr) return 0;
  const std::uint32_t number = id & 0xFFFF;
  auto cached = cursors_.find(number);
  if (cached == cursors_.end()) {
    const int shape = cursor_shape(number);
    unsigned long cursor =
        shape >= 0 ? XCreateFontCursor(display, static_cast<unsigned int>(shape)) : resource_cursor(display, number);
    if (cursor == 0) {
      log_warning << "system_tools::set_cursor : the program's cursor " << number
                  << " is not available here; the arrow is shown.";
      cursor = XCreateFontCursor(display, XC_left_ptr);
    }
    cached = cursors_.emplace(number, cursor).first;
  }
  const unsigned long previous = current_cursor_;
  current_cursor_ = cached->second;
  if (display_counter_ >= 0) apply_cursor(current_cursor_);
  return previous;
}

void system_tools::show_cursor() {
  if (display_ == nullptr || display_counter_ >= 0) return;
  while (display_counter_ < 0) ++display_counter_;
  apply_cursor(current_cursor_);
}

void system_tools::hide_cursor() {
  if (display_ == nullptr || display_counter_ < 0) return;
  while (display_counter_ >= 0) --display_counter_;
  apply_cursor(blank_cursor_);
}

void system_tools::send_mouse_click(std::int32_t button) {
  Display* display = static_cast<Display*>(display_);
  if (display == nullptr) return;
  if (button < 0 || button > 2) {
    log_warning << "system_tools::send_mouse_click : no button " << button << "; nothing sent.";
    return;
  }
  if (!has_xtest(display)) return;
  // X numbers the buttons left 1, middle 2, right 3.
  const unsigned int x_button = static_cast<unsigned int>(button) + 1;
  XTestFakeButtonEvent(display, x_button, True, CurrentTime);
  XTestFakeButtonEvent(display, x_button, False, CurrentTime);
  XSync(display, False);
}

key_modifiers_state get_modifier_keys() {
  key_modifiers_state state;
  Display* display = connection();
  if (display == nullptr) return state;
  char keys[32] = {};
  XQueryKeymap(display, keys);
  state.ctrl = key_down(display, keys, XK_Control_L) || key_down(display, keys, XK_Control_R);
  state.alt = key_down(display, keys, XK_Alt_L) || key_down(display, keys, XK_Alt_R);
  state.shift = key_down(display, keys, XK_Shift_L) || key_down(display, keys, XK_Shift_R);
  return state;
}

bool set_modifier_keys(bool ctrl, bool shift, bool alt) {
  Display* display = connection();
  if (display == nullptr || !has_xtest(display)) return false;
  const key_modifiers_state now = get_modifier_keys();
  auto make = [display](bool wanted, bool held, KeySym left, KeySym right) {
    if (wanted == held) return;
    if (wanted) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, left), True, CurrentTime);
      return;
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (KeySym symbol : {left, right}) {
      if (key_down(display, keys, symbol))
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), False, CurrentTime);
    }
  };
  make(ctrl, now.ctrl, XK_Control_L, XK_Control_R);
  make(shift, now.shift, XK_Shift_L, XK_Shift_R);
  make(alt, now.alt, XK_Alt_L, XK_Alt_R);
  XSync(display, False);
  return true;
}

std::uint32_t send_key_event(std::uint16_t virtual_key, std::int32_t kind) {
  Display* display = connection();
  if (display == nullptr || !has_xtest(display)) return 0;
  const KeySym symbol = virtual_key_to_keysym(virtual_key);
  const KeyCode code = symbol == 0 ? 0 : XKeysymToKeycode(display, symbol);
  if (code == 0) return 0;
  XTestFakeKeyEvent(display, code, kind == 3 ? False : True, CurrentTime);
  XSync(display, False);
  return 1;
}

unsigned long virtual_key_to_keysym(std::uint16_t vk) {
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
  if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
  switch (vk) {
    case 0x08:
      return XK_BackSpace;
    case 0x09:
      return XK_Tab;
    case 0x0D:
      return XK_Return;
    case 0x10:
      return XK_Shift_L;
    case 0x11:
      return XK_Control_L;
    case 0x12:
      return XK_Alt_L;
    case 0x13:
      return XK_Pause;
    case 0x14:
      return XK_Caps_Lock;
    case 0x1B:
      return XK_Escape;
    case 0x20:
      return XK_space;
    case 0x21:
      return XK_Prior;
    case 0x22:
      return XK_Next;
    case 0x23:
      return XK_End;
    case 0x24:
      return XK_Home;
    case 0x25:
      return XK_Left;
    case 0x26:
      return XK_Up;
    case 0x27:
      return XK_Right;
    case 0x28:
      return XK_Down;
    case 0x2C:
      return XK_Print;
    case 0x2D:
      return XK_Insert;
    case 0x2E:
      return XK_Delete;
    case 0x6A:
      return XK_KP_Multiply;
    case 0x6B:
      return XK_KP_Add;
    case 0x6D:
      return XK_KP_Subtract;
    case 0x6E:
      return XK_KP_Decimal;
    case 0x6F:
      return XK_KP_Divide;
    case 0x90:
      return XK_Num_Lock;
    case 0x91:
      return XK_Scroll_Lock;
    case 0xA0:
      return XK_Shift_L;
    case 0xA1:
      return XK_Shift_R;
    case 0xA2:
      return XK_Control_L;
    case 0xA3:
      return XK_Control_R;
    case 0xA4:
      return XK_Alt_L;
    case 0xA5:
      return XK_Alt_R;
    case 0xBA:
      return XK_semicolon;
    case 0xBB:
      return XK_equal;
    case 0xBC:
      return XK_comma;
    case 0xBD:
      return XK_minus;
    case 0xBE:
      return XK_period;
    case 0xBF:
      return XK_slash;
    case 0xC0:
      return XK_grave;
    case 0xDB:
      return XK_bracketleft;
    case 0xDC:
      return XK_backslash;
    case 0xDD:
      return XK_bracketright;
    case 0xDE:
      return XK_apostrophe;
    default:
      return 0;
  }
}

}  // namespace ulra::system
