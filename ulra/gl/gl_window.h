#pragma once
// GL windows: X windows that own one gl_context each, listed in one
// process-wide window list whose first entry is the main window. Input of
// every window goes to the UI toolkit through `gl_input_sink`.
//
// Threads: a window's events are read by whoever pumps the X connection
// (`gl_window_manager::process_events`, the main thread); windows may be
// created on any thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_types.h"

namespace ulra::gl {

// Window styles: a normal decorated window, or a bare one (no frame).
inline constexpr unsigned long window_style_overlapped = 0x00000000UL;
inline constexpr unsigned long window_style_popup = 0x80000000UL;

// One window message, translated from X. Key codes are the toolkit's
// virtual-key codes.
struct window_message {
  enum kind_t {
    other,
    close,  // the window manager asks to close the window
    destroy,
    focus_in,
    focus_out,
    key_down,
    key_up,
    character,
    button_down,  // button: 0 left, 1 middle, 2 right
    button_up,
    double_click,
    mouse_move,
    wheel,
    configure,  // x, y, width, height: the window moved or was resized
  };
  kind_t kind = other;
  std::int32_t key = 0;         // virtual-key code
  std::uint32_t char_code = 0;  // character code of a `character` message
  std::int32_t x = 0, y = 0;    // client coordinates
  std::int32_t width = 0, height = 0;
  std::int32_t button = -1;
  std::int32_t wheel_delta = 0;  // > 0 away from the user
  bool ctrl = false, shift = false, alt = false;
  bool buttons_held = false;  // any mouse button held (drags)
};

// Where GL windows send their input: the UI toolkit's root installs it.
struct gl_input_sink {
  std::function<void(std::int32_t virtual_key, std::int32_t state)> on_key;  // state 1 press, 3 release
  std::function<void(std::uint32_t character)> on_char;
  // button 0 left, 1 middle, 2 right, -1 none; action 0 press, 1 release,
  // 4 double click, 5 wheel up, 6 wheel down, -1 drag.
  std::function<void(std::int32_t x, std::int32_t y, std::int32_t button, std::int32_t action)> on_mouse_button;
  std::function<void(std::int32_t x, std::int32_t y)> on_mouse_move;
};
void set_input_sink(gl_input_sink sink);

class gl_window_base {
 public:
  virtual ~gl_window_base() = default;
  virtual int close() = 0;
  virtual bool is_created() const = 0;
  virtual native_window get_hwnd() const = 0;
  virtual void create_context(bool vsync, int context_type, bool make_current, gl_context* share = nullptr) = 0;
  virtual gl_context& get_context() = 0;
  virtual int show(int command) = 0;
  virtual int set_visible(bool visible) = 0;
  virtual bool is_foreground() const = 0;
  virtual bool bring_to_foreground() = 0;
  virtual int set_position(int x, int y, int width, int height, int flags) = 0;
  virtual void get_position(int& x, int& y, int& width, int& height) const = 0;
  virtual void fit_to_display() = 0;
  virtual native_window set_focus() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_iconic() const = 0;
  // The window's message handler; true when the message was handled.
  virtual bool wnd_proc(const window_message& message) = 0;
};

class gl_window : public gl_window_base {
 public:
  // Creates the X window (hidden unless `show`) and lists it.
  gl_window(const std::string& name, int x, int y, int width, int height, unsigned long style, bool show);
  ~gl_window() override;
  gl_window(const gl_window&) = delete;
  gl_window& operator=(const gl_window&) = delete;

  int close() override;
  bool is_created() const override { return handle_ != 0; }
  native_window get_hwnd() const override { return handle_; }
  void create_context(bool vsync, int context_type, bool make_current, gl_context* share = nullptr) override;
  gl_context& get_context() override { return context_; }
  int show(int command) override;  // 0 hides, any other value shows
  int set_visible(bool visible) override;
  bool is_foreground() const override;
  bool bring_to_foreground() override;
  int set_position(int x, int y, int width, int height, int flags) override;
  void get_position(int& x, int& y, int& width, int& height) const override;
  void fit_to_display() override;
  native_window set_focus() override;
  bool is_visible() const override;
  bool is_iconic() const override;
  bool wnd_proc(const window_message& message) override;

  const std::string& name() const { return name_; }
  // The thread that created the window; it receives the window's events.
  std::thread::id owner_thread() const { return owner_; }

  // Ctrl+Shift+Alt+F11 in any GL window toggles it; while set, keyboard and
  // mouse input is not forwarded (characters still are).
  static bool is_input_locked();

 private:
  void forward_mouse(const window_message& message);

  std::string name_;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  native_window handle_ = 0;
  unsigned long colormap_ = 0;
  std::thread::id owner_;
  gl_context context_;
};

namespace gl_window_manager {

// Delivers a message to the listed window `handle`; false when no listed
// window has it or its handler did not handle it. Exceptions from the
// handler are logged, never passed on.
bool window_event_callback(native_window handle, const window_message& message);
// Reads and delivers every pending X event of the GL windows, whichever
// thread owns them.
void process_events();
// Delivers the pending X events of the windows the calling thread created
// (and drops those of windows closed since); never waits. Returns how many
// reached a window. Every thread that creates a window registers this with
// the platform's message pump (`ulra::system::dispatch_pending_messages`).
std::uint32_t process_thread_events();
// Set when a window asked to close (the Windows quit message); cleared by
// the reader.
bool take_quit_request();

std::recursive_mutex& mutex();
// The listed windows in creation order; the first is the main window.
std::vector<gl_window*> windows();
gl_window* main_window();

}  // namespace gl_window_manager

// The pixel format of a context type (-1 for type 0: the default format).
int find_pixel_format(int context_type);
// A new context sharing names with the main window's context (or with the
// calling thread's current context when there is no main window), owned by
// the caller; it draws to a pbuffer of its own. Null when neither exists.
gl_context* share_context(int context_type);
// A new hidden 256 x 256 window whose context shares names with the main
// window's context, owned by the caller; null without a main window.
gl_window* create_shared_window(int context_type, bool make_current);

}  // namespace ulra::gl
