#include <GL/glew.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <exception>

#include "ulra/assert.h"
#include "ulra/gl/gl_debug_settings.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/x11_support.h"
#include "ulra/log_stream.h"
#include "ulra/system/message_pump.h"

namespace ulra::gl {
namespace {

constexpr long k_event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                              FocusChangeMask | StructureNotifyMask | ExposureMask;
constexpr unsigned long k_double_click_ms = 200;  // the double-click time the windows have always used

std::vector<gl_window*>& window_list() {
  static auto* list = new std::vector<gl_window*>();
  return *list;
}
std::atomic<bool> g_quit_requested{false};
// Toggled by the keyboard of any window; windows are pumped by the threads
// that created them.
std::atomic<bool> g_input_locked{false};

std::mutex& sink_mutex() {
  static auto* m = new std::mutex();
  return *m;
}
gl_input_sink& sink() {
  static auto* s = new gl_input_sink();
  return *s;
}
gl_input_sink current_sink() {
  std::lock_guard lock(sink_mutex());
  return sink();
}

Atom wm_delete_window(Display* dpy) {
  static Atom atom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  return atom;
}

// X key symbols to the toolkit's virtual-key codes.
std::int32_t virtual_key(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<std::int32_t>(sym - XK_a + 'A');
  if (sym >= XK_A && sym <= XK_Z) return static_cast<std::int32_t>(sym - XK_A + 'A');
  if (sym >= XK_0 && sym <= XK_9) return static_cast<std::int32_t>(sym - XK_0 + '0');
  if (sym >= XK_F1 && sym <= XK_F24) return static_cast<std::int32_t>(0x70 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<std::int32_t>(0x60 + (sym - XK_KP_0));
  switch (sym) {
    case XK_BackSpace:
      return 0x08;
    case XK_Tab:
      return 0x09;
    case XK_Return:
    case XK_KP_Enter:
      return 0x0D;
    case XK_Shift_L:
    case XK_Shift_R:
      return 0x10;
    case XK_Control_L:
    case XK_Control_R:
      return 0x11;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
      return 0x12;
    case XK_Pause:
      return 0x13;
    case XK_Caps_Lock:
      return 0x14;
    case XK_Escape:
      return 0x1B;
    case XK_space:
      return 0x20;
    case XK_Prior:
      return 0x21;
    case XK_Next:
      return 0x22;
    case XK_End:
      return 0x23;
    case XK_Home:
      return 0x24;
    case XK_Left:
      return 0x25;
    case XK_Up:
      return 0x26;
    case XK_Right:
      return 0x27;
    case XK_Down:
      return 0x28;
    case XK_Insert:
      return 0x2D;
    case XK_Delete:
      return 0x2E;
    case XK_KP_Multiply:
      return 0x6A;
    case XK_KP_Add:
      return 0x6B;
    case XK_KP_Subtract:
      return 0x6D;
    case XK_KP_Decimal:
      return 0x6E;
    case XK_KP_Divide:
      return 0x6F;
    case XK_semicolon:
      return 0xBA;
    case XK_equal:
      return 0xBB;
    case XK_comma:
      return 0xBC;
    case XK_minus:
      return 0xBD;
    case XK_period:
      return 0xBE;
    case XK_slash:
      return 0xBF;
    case XK_grave:
      return 0xC0;
    case XK_bracketleft:
      return 0xDB;
    case XK_backslash:
      return 0xDC;
    case XK_bracketright:
      return 0xDD;
    case XK_apostrophe:
      return 0xDE;
    default:
      return 0;
  }
}

struct click_state {
  Window window = 0;
  unsigned int button = 0;
  Time time = 0;
  int x = 0, y = 0;
};

// Translates one X event; false for events the windows do not use. A key
// press may also yield a character (`chars`).
bool translate(Display* dpy, XEvent& event, window_message& m, std::vector<std::uint32_t>& chars) {
  // Per reading thread: each thread pumps the events of its own windows.
  thread_local click_state last_click;
  auto modifiers = [&m](unsigned int state) {
    m.ctrl = (state & ControlMask) != 0;
    m.shift = (state & ShiftMask) != 0;
    m.alt = (state & Mod1Mask) != 0;
    m.buttons_held = (state & (Button1Mask | Button2Mask | Button3Mask)) != 0;
  };
  switch (event.type) {
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) != wm_delete_window(dpy)) return false;
      m.kind = window_message::close;
      return true;
    case DestroyNotify:
      m.kind = window_message::destroy;
      return true;
    case FocusIn:
      m.kind = window_message::focus_in;
      return true;
    case FocusOut:
      m.kind = window_message::focus_out;
      return true;
    case ConfigureNotify:
      m.kind = window_message::configure;
      m.x = event.xconfigure.x, m.y = event.xconfigure.y;
      m.width = event.xconfigure.width, m.height = event.xconfigure.height;
      return true;
    case KeyPress:
    case KeyRelease: {
      char text[8] = {};
      KeySym sym = 0;
      const int n = event.type == KeyPress ? XLookupString(&event.xkey, text, sizeof text, &sym, nullptr) : 0;
      if (event.type == KeyRelease) sym = XLookupKeysym(&event.xkey, 0);
      m.kind = event.type == KeyPress ? window_message::key_down : window_message::key_up;
      m.key = virtual_key(sym);
      modifiers(event.xkey.state);
      // Modifier state of the event is the state before it; count the key itself.
      if (m.key == 0x11) m.ctrl = event.type == KeyPress;
      if (m.key == 0x10) m.shift = event.type == KeyPress;
      if (m.key == 0x12) m.alt = event.type == KeyPress;
      for (int i = 0; i < n; ++i) chars.push_back(static_cast<unsigned char>(text[i]));
      return true;
    }
    case ButtonPress:
    case ButtonRelease: {
      const unsigned int b = event.xbutton.button;
      m.x = event.xbutton.x, m.y = event.xbutton.y;
      modifiers(event.xbutton.state);
      if (b == Button4 || b == Button5) {
        if (event.type == ButtonRelease) return false;
        m.kind = window_message::wheel;
        m.wheel_delta = b == Button4 ? 120 : -120;
        return true;
      }
      if (b > Button3) return false;
      m.button = b == Button1 ? 0 : b == Button2 ? 1 : 2;
      if (event.type == ButtonRelease) {
        m.kind = window_message::button_up;
        return true;
      }
      m.kind = window_message::button_down;
      if (b == Button1 && last_click.window == event.xbutton.window && last_click.button == b &&
          event.xbutton.time - last_click.time <= k_double_click_ms && std::abs(event.xbutton.x - last_click.x) < 4 &&
          std::abs(event.xbutton.y - last_click.y) < 4) {
        m.kind = window_message::double_click;
        last_click = {};
      } else {
        last_click = {event.xbutton.window, b, event.xbutton.time, event.xbutton.x, event.xbutton.y};
      }
      return true;
    }
    case MotionNotify:
      m.kind = window_message::mouse_move;
      m.x = event.xmotion.x, m.y = event.xmotion.y;
      modifiers(event.xmotion.state);
      return true;
    default:
      return false;
  }
}

}  // namespace

void set_input_sink(gl_input_sink new_sink) {
  std::lock_guard lock(sink_mutex());
  sink() = std::move(new_sink);
}

// --- window manager --------------------------------------------------------------

namespace gl_window_manager {

std::recursive_mutex& mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

std::vector<gl_window*> windows() {
  std::lock_guard lock(mutex());
  return window_list();
}

gl_window* main_window() {
  std::lock_guard lock(mutex());
  return window_list().empty() ? nullptr : window_list().front();
}

bool window_event_callback(native_window handle, const window_message& message) {
  std::lock_guard lock(mutex());
  try {
    for (gl_window* w : window_list())
      if (w->get_hwnd() == handle) return w->wnd_proc(message);
  } catch (const std::exception& e) {
    log_error << "Main Thread : exception during gl_window_manager::window_event_callback() - " << e.what();
  } catch (...) {
    log_error << "Main Thread : exception during gl_window_manager::window_event_callback()";
  }
  return false;
}

namespace {

// Translates one X event and hands it (and the characters a key press
// yields) to its window; true when a listed window received it.
bool deliver(Display* dpy, XEvent& event) {
  window_message message;
  std::vector<std::uint32_t> chars;
  if (!translate(dpy, event, message, chars)) return false;
  const native_window handle = event.xany.window;
  bool listed = false;
  {
    std::lock_guard lock(mutex());
    for (gl_window* w : window_list()) listed = listed || w->get_hwnd() == handle;
  }
  window_event_callback(handle, message);
  for (auto c : chars) {
    window_message ch;
    ch.kind = window_message::character;
    ch.char_code = c;
    window_event_callback(handle, ch);
  }
  return listed;
}

// Windows of the calling thread, and every listed window, for the event
// filter of `process_thread_events`.
struct window_sets {
  std::vector<native_window> mine;
  std::vector<native_window> all;
};

Bool thread_event_filter(Display*, XEvent* event, XPointer arg) {
  const auto* sets = reinterpret_cast<const window_sets*>(arg);
  const native_window w = event->xany.window;
  // Events of this thread's windows, and those of windows no longer listed
  // (left behind by a closed window), which nobody else would ever take.
  return std::find(sets->mine.begin(), sets->mine.end(), w) != sets->mine.end() ||
         std::find(sets->all.begin(), sets->all.end(), w) == sets->all.end();
}

// Each thread that owns windows pumps them through the platform's message
// pump; the registration ends with the thread.
void register_thread_event_source() {
  thread_local ulra::system::event_source_registration registration;
  if (!registration.active()) registration = ulra::system::add_event_source(&process_thread_events);
}

}  // namespace

void process_events() {
  Display* dpy = x11::display();
  if (!dpy) return;
  while (XPending(dpy) > 0) {
    XEvent event;
    XNextEvent(dpy, &event);
    deliver(dpy, event);
  }
}

std::uint32_t process_thread_events() {
  Display* dpy = x11::display();
  if (!dpy) return 0;
  window_sets sets;
  {
    std::lock_guard lock(mutex());
    const auto self = std::this_thread::get_id();
    for (gl_window* w : window_list()) {
      sets.all.push_back(w->get_hwnd());
      if (w->owner_thread() == self) sets.mine.push_back(w->get_hwnd());
    }
  }
  std::uint32_t delivered = 0;
  XEvent event;
  while (XCheckIfEvent(dpy, &event, &thread_event_filter, reinterpret_cast<XPointer>(&sets)))
    if (deliver(dpy, event)) ++delivered;
  return delivered;
}

bool take_quit_request() {
  return g_quit_requested.exchange(false);
}

}  // namespace gl_window_manager

// --- gl_window ---------------------------------------------------------------------

gl_window::gl_window(const std::string& name, int x, int y, int width, int height, unsigned long style, bool show)
    : name_(name), x_(x), y_(y), width_(width), height_(height), owner_(std::this_thread::get_id()) {
  Display* dpy = x11::display();
  XVisualInfo* visual = dpy ? x11::visual_for_format(-1) : nullptr;
  if (!visual) {
    log_error << "unable to create gl_window";
    return;
  }
  const Window root = RootWindow(dpy, visual->screen);
  XSetWindowAttributes attributes{};
  colormap_ = XCreateColormap(dpy, root, visual->visual, AllocNone);
  attributes.colormap = colormap_;
  attributes.background_pixel = BlackPixel(dpy, visual->screen);
  attributes.border_pixel = 0;
  attributes.event_mask = k_event_mask;
  x11::clear_last_error();
  const Window window = XCreateWindow(
      dpy, root, x, y, static_cast<unsigned>(std::max(width, 1)), static_cast<unsigned>(std::max(height, 1)), 0,
      visual->depth, InputOutput, visual->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
  XFree(visual);
  XSync(dpy, False);
  if (!window || x11::last_error_code()) {
    log_error << "unable to create gl_window";
    XFreeColormap(dpy, colormap_);
    colormap_ = 0;
    return;
  }
  handle_ = window;
  XStoreName(dpy, window, name.c_str());
  Atom protocols[] = {wm_delete_window(dpy)};
  XSetWMProtocols(dpy, window, protocols, 1);
  if (style & window_style_popup) {
    // Motif hints: no decorations, as a bare popup window.
    const long hints[5] = {2, 0, 0, 0, 0};
    const Atom motif = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    XChangeProperty(dpy, window, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(hints), 5);
  }
  if (show) XMapWindow(dpy, window);
  XFlush(dpy);
  {
    std::lock_guard lock(gl_window_manager::mutex());
    window_list().push_back(this);
  }
  gl_window_manager::register_thread_event_source();
  if (debug_settings().get_debug_output()) log_info << "successfully created gl_window";
}

gl_window::~gl_window() {
  close();
}

int gl_window::close() {
  context_.destroy();
  if (!handle_) return 0;
  {
    std::lock_guard lock(gl_window_manager::mutex());
    auto& list = window_list();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
  }
  Display* dpy = x11::display();
  const int result = XDestroyWindow(dpy, static_cast<Window>(handle_));
  if (colormap_) XFreeColormap(dpy, colormap_);
  colormap_ = 0;
  XFlush(dpy);
  handle_ = 0;
  return result;
}

void gl_window::create_context(bool vsync, int context_type, bool make_current, gl_context*) {
  const int pixel_format = find_pixel_format(context_type);
  if (handle_) {
    context_.init(handle_, vsync, pixel_format, make_current);
    context_.set_deep_colour(context_type == 2 || context_type == 3);
  }
  if (make_current && context_.make_current()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_MULTISAMPLE);
    context_.swap_buffers();
  }
}

int gl_window::show(int command) {
  return set_visible(command != 0);
}

int gl_window::set_visible(bool visible) {
  if (!handle_) return 0;
  Display* dpy = x11::display();
  const int result = visible ? XMapWindow(dpy, handle_) : XUnmapWindow(dpy, handle_);
  XFlush(dpy);
  return result;
}

bool gl_window::is_foreground() const {
  if (!handle_) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x11::display(), &focus, &revert);
  return focus == handle_;
}

bool gl_window::bring_to_foreground() {
  if (!handle_) return false;
  Display* dpy = x11::display();
  XRaiseWindow(dpy, handle_);
  x11::clear_last_error();
  XSetInputFocus(dpy, handle_, RevertToParent, CurrentTime);
  XSync(dpy, False);
  return x11::last_error_code() == 0;
}

int gl_window::set_position(int x, int y, int width, int height, int) {
  x_ = x, y_ = y, width_ = width, height_ = height;
  if (!handle_) return 0;
  Display* dpy = x11::display();
  const int result = XMoveResizeWindow(dpy, handle_, x, y, static_cast<unsigned>(std::max(width, 1)),
                                       static_cast<unsigned>(std::max(height, 1)));
  XFlush(dpy);
  return result;
}

void gl_window::get_position(int& x, int& y, int& width, int& height) const {
  x = x_, y = y_, width = width_, height = height_;
}

void gl_window::fit_to_display() {
  // The first display's first area: with one X screen, the screen itself.
  Display* dpy = x11::display();
  if (dpy) {
    x_ = 0, y_ = 0;
    width_ = DisplayWidth(dpy, DefaultScreen(dpy));
    height_ = DisplayHeight(dpy, DefaultScreen(dpy));
  }
  set_position(x_, y_, width_, height_, 0);
}

native_window gl_window::set_focus() {
  Display* dpy = x11::display();
  Window previous = 0;
  int revert = 0;
  XGetInputFocus(dpy, &previous, &revert);
  if (handle_) XSetInputFocus(dpy, handle_, RevertToParent, CurrentTime);
  return previous;
}

bool gl_window::is_visible() const {
  if (!handle_) return false;
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x11::display(), handle_, &attributes) && attributes.map_state == IsViewable;
}

bool gl_window::is_iconic() const {
  if (!handle_) return false;
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x11::display(), handle_, &attributes) && attributes.map_state == IsUnmapped &&
         is_created();
}

bool gl_window::is_input_locked() {
  return g_input_locked.load();
}

bool gl_window::wnd_proc(const window_message& m) {
  const gl_input_sink s = current_sink();
  switch (m.kind) {
    case window_message::close:
    case window_message::destroy:
      g_quit_requested.store(true);
      return true;
    case window_message::focus_in:
    case window_message::focus_out:
      return true;
    case window_message::key_down:
      if (m.ctrl && m.shift && m.alt && m.key == 0x7A /* F11 */)
        g_input_locked.store(!g_input_locked.load());
      else if (!g_input_locked && s.on_key)
        s.on_key(m.key, 1);
      return true;
    case window_message::key_up:
      if (!g_input_locked && s.on_key) s.on_key(m.key, 3);
      return true;
    case window_message::character:
      if (s.on_char) s.on_char(m.char_code & 0xFF);
      return true;
    case window_message::button_down:
    case window_message::button_up:
    case window_message::double_click:
    case window_message::mouse_move:
    case window_message::wheel:
      forward_mouse(m);
      return true;
    case window_message::configure:
      x_ = m.x, y_ = m.y, width_ = m.width, height_ = m.height;
      return false;
    default:
      return false;
  }
}

void gl_window::forward_mouse(const window_message& m) {
  if (g_input_locked) return;
  const gl_input_sink s = current_sink();
  switch (m.kind) {
    case window_message::mouse_move:
      if (m.buttons_held) {
        if (s.on_mouse_button) s.on_mouse_button(m.x, m.y, -1, -1);
      } else if (s.on_mouse_move) {
        s.on_mouse_move(m.x, m.y);
      }
      break;
    case window_message::wheel:
      if (s.on_mouse_button) s.on_mouse_button(m.x, m.y, 1, m.wheel_delta > 0 ? 5 : 6);
      break;
    case window_message::button_down:
      if (s.on_mouse_button) s.on_mouse_button(m.x, m.y, m.button, 0);
      break;
    case window_message::button_up:
      if (s.on_mouse_button) s.on_mouse_button(m.x, m.y, m.button, 1);
      break;
    case window_message::double_click:
      if (s.on_mouse_button) s.on_mouse_button(m.x, m.y, 0, 4);
      break;
    default:
      break;
  }
}

// --- shared contexts ------------------------------------------------------------------

int find_pixel_format(int context_type) {
  if (debug_settings().get_debug_output()) log_info << "OpenGL initializing GL Window type : " << context_type;
  if (context_type == 0) return -1;
  const int format = gl_context::check_format(context_type);
  if (debug_settings().get_debug_output()) log_info << "GL pix format: " << format;
  return format;
}

gl_context* share_context(int context_type) {
  std::lock_guard lock(gl_window_manager::mutex());
  gl_window* main = gl_window_manager::main_window();
  const bool has_root = (main && main->get_context().get_render_context()) || gl_context::get_current_context();
  if (!has_root) return nullptr;
  auto* context = new gl_context();
  context->init_offscreen(find_pixel_format(context_type), false);
  if (!context->get_render_context()) {
    delete context;
    return nullptr;
  }
  return context;
}

gl_window* create_shared_window(int context_type, bool make_current) {
  std::lock_guard lock(gl_window_manager::mutex());
  if (!gl_window_manager::main_window()) return nullptr;
  auto* window = new gl_window("", 0, 0, 256, 256, window_style_popup, false);
  window->create_context(false, context_type, make_current);
  return window;
}

}  // namespace ulra::gl
