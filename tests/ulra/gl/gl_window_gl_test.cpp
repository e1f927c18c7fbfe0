// gtest first: Xlib defines macros (None, Bool) that its headers use as names.
#include "gl_test_support.h"
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ulra/gl/x11_support.h"
#include "ulra/system/computer_info.h"
#include "ulra/system/message_pump.h"
#include "support/scoped_setting.h"

namespace ulra::gl::test {
namespace {

// Records what the windows forward to the UI toolkit, as text.
class input_recorder {
 public:
  input_recorder() {
    gl_input_sink sink;
    sink.on_key = [this](std::int32_t key, std::int32_t state) { add("key " + n(key) + " " + n(state)); };
    sink.on_char = [this](std::uint32_t c) { add("char " + n(static_cast<int>(c))); };
    sink.on_mouse_button = [this](std::int32_t x, std::int32_t y, std::int32_t button, std::int32_t action) {
      add("button " + n(x) + " " + n(y) + " " + n(button) + " " + n(action));
    };
    sink.on_mouse_move = [this](std::int32_t x, std::int32_t y) { add("move " + n(x) + " " + n(y)); };
    set_input_sink(sink);
  }
  ~input_recorder() { set_input_sink({}); }
  // What arrived since the last call.
  std::vector<std::string> take() { return std::exchange(calls_, {}); }

 private:
  static std::string n(int v) { return std::to_string(v); }
  void add(std::string s) { calls_.push_back(std::move(s)); }
  std::vector<std::string> calls_;
};

window_message key(window_message::kind_t kind, int virtual_key, bool ctrl_shift_alt = false) {
  window_message m;
  m.kind = kind;
  m.key = virtual_key;
  m.ctrl = m.shift = m.alt = ctrl_shift_alt;
  return m;
}
window_message mouse(window_message::kind_t kind, int x, int y, int button = -1, int wheel = 0, bool held = false) {
  window_message m;
  m.kind = kind;
  m.x = x, m.y = y, m.button = button, m.wheel_delta = wheel, m.buttons_held = held;
  return m;
}
window_message character(std::uint32_t c) {
  window_message m;
  m.kind = window_message::character;
  m.char_code = c;
  return m;
}

// Pumps until nothing waits (bounded).
void drain() {
  for (int i = 0; i < 1000 && ulra::system::dispatch_pending_messages() > 0; ++i) {
  }
}

void send_key_press(gl_window& w, KeySym sym) {
  Display* dpy = x11::display();
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = dpy;
  e.xkey.window = w.get_hwnd();
  e.xkey.root = DefaultRootWindow(dpy);
  e.xkey.keycode = XKeysymToKeycode(dpy, sym);
  e.xkey.same_screen = True;
  XSendEvent(dpy, w.get_hwnd(), False, 0, &e);
  // The server has queued the event for us once the round trip returns.
  XSync(dpy, False);
}

class gl_window_gl_test : public gl_fixture {};

TEST_F(gl_window_gl_test, the_message_handler_forwards_input_by_its_table) {
  input_recorder rec;
  gl_window& w = *window();
  using m = window_message;
  struct step {
    window_message message;
    bool handled;
    std::vector<std::string> forwarded;
  };
  const std::vector<step> steps = {
      {key(m::key_down, 'A'), true, {"key 65 1"}},
      {key(m::key_up, 'A'), true, {"key 65 3"}},
      {character('a'), true, {"char 97"}},
      {mouse(m::button_down, 3, 4, 2), true, {"button 3 4 2 0"}},
      {mouse(m::button_up, 3, 4, 1), true, {"button 3 4 1 1"}},
      {mouse(m::double_click, 5, 6, 0), true, {"button 5 6 0 4"}},
      {mouse(m::mouse_move, 7, 8), true, {"move 7 8"}},
      {mouse(m::mouse_move, 7, 8, -1, 0, true), true, {"button 7 8 -1 -1"}},  // a drag
      {mouse(m::wheel, 1, 2, -1, 120), true, {"button 1 2 1 5"}},
      {mouse(m::wheel, 1, 2, -1, -120), true, {"button 1 2 1 6"}},
      {mouse(m::wheel, 1, 2, -1, 0), true, {"button 1 2 1 6"}},
      {window_message{}, false, {}},
      // Ctrl+Shift+Alt+F11 locks input; characters still pass.
      {key(m::key_down, 0x7A, true), true, {}},
      {key(m::key_down, 'B'), true, {}},
      {key(m::key_up, 'B'), true, {}},
      {mouse(m::button_down, 1, 1, 0), true, {}},
      {mouse(m::wheel, 1, 1, -1, 120), true, {}},
      {character('b'), true, {"char 98"}},
      // Pressed again, it unlocks.
      {key(m::key_down, 0x7A, true), true, {}},
      {key(m::key_down, 'C'), true, {"key 67 1"}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(w.wnd_proc(steps[i].message), steps[i].handled) << "step " << i;
    EXPECT_EQ(rec.take(), steps[i].forwarded) << "step " << i;
  }
  EXPECT_FALSE(gl_window::is_input_locked());
  // A handle no listed window has is not handled.
  EXPECT_FALSE(gl_window_manager::window_event_callback(0x7fffffff, key(m::key_down, 'A')));
  EXPECT_TRUE(rec.take().empty());
}

TEST_F(gl_window_gl_test, the_pump_dispatches_waiting_window_events_of_its_own_thread) {
  input_recorder rec;
  drain();
  EXPECT_EQ(ulra::system::dispatch_pending_messages(), 0u);

  send_key_press(*window(), XK_a);
  EXPECT_EQ(ulra::system::dispatch_pending_messages(), 1u);
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"key 65 1", "char 97"}));
  EXPECT_EQ(ulra::system::dispatch_pending_messages(), 0u);

  // A window made on another thread gets its events on that thread only.
  std::promise<gl_window*> made;
  std::promise<void> sent;
  std::promise<std::uint32_t> pumped;
  std::thread owner([&] {
    gl_window other("other thread", 0, 0, 32, 32, window_style_popup, false);
    made.set_value(&other);
    sent.get_future().wait();
    pumped.set_value(ulra::system::dispatch_pending_messages());
  });
  gl_window* other = made.get_future().get();
  drain();
  send_key_press(*other, XK_b);
  EXPECT_EQ(ulra::system::dispatch_pending_messages(), 0u);
  sent.set_value();
  EXPECT_EQ(pumped.get_future().get(), 1u);
  owner.join();
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"key 66 1", "char 98"}));
}

TEST_F(gl_window_gl_test, the_dpi_scale_follows_the_x_resources_then_the_screen_size) {
  Display* dpy = x11::display();
  const Window root = DefaultRootWindow(dpy);
  // Keep whatever resources the server holds, to put them back.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* saved = nullptr;
  XGetWindowProperty(dpy, root, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format, &count, &remaining,
                     &saved);
  const std::string previous = saved ? std::string(reinterpret_cast<char*>(saved), count) : std::string();
  if (saved) XFree(saved);
  auto set_resources = [&](const std::string& text) {
    if (text.empty())
      XDeleteProperty(dpy, root, XA_RESOURCE_MANAGER);
    else
      XChangeProperty(dpy, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(dpy, False);
  };

  ulra::test::scoped_restore put_back([&] { set_resources(previous); });

  set_resources("Xft.antialias:\t1\nXft.dpi:\t144\n");
  EXPECT_FLOAT_EQ(ulra::system::get_dpi_scale(), 1.5f);
  const int screen = DefaultScreen(dpy);
  const float from_size = static_cast<float>(DisplayWidth(dpy, screen) * 25.4 / DisplayWidthMM(dpy, screen)) / 96.0f;
  for (const char* no_dpi : {"", "Xft.antialias:\t1\n", "Xft.dpi:\tlarge\n", "Xft.dpi:\t-5\n"}) {
    set_resources(no_dpi);
    EXPECT_FLOAT_EQ(ulra::system::get_dpi_scale(), from_size) << no_dpi;
  }
}

TEST(gl_window_manager_test, closing_the_main_window_hands_the_role_to_the_next) {
  ASSERT_EQ(gl_context::get_current_context(), nullptr) << "another suite left a context current";
  ASSERT_TRUE(gl_window_manager::windows().empty()) << "another suite left a window open";
  EXPECT_EQ(find_pixel_format(0), -1);
  auto* first = new gl_window("first", 0, 0, 32, 32, window_style_popup, false);
  auto* second = new gl_window("second", 0, 0, 32, 32, window_style_popup, false);
  first->create_context(false, 0, false);
  second->create_context(false, 0, false);
  ASSERT_TRUE(first->is_created() && second->is_created());
  EXPECT_EQ(gl_window_manager::main_window(), first);

  delete first;
  auto listed = gl_window_manager::windows();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), first), 0);
  {
    EXPECT_EQ(gl_window_manager::main_window(), second);
    // Worker contexts still come from the new main window.
    std::unique_ptr<gl_context> worker(share_context(0));
    ASSERT_NE(worker, nullptr);
    EXPECT_NE(worker->get_render_context(), nullptr);
    std::unique_ptr<gl_window> hidden(create_shared_window(0, false));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->is_visible());
  }
  delete second;
  {
    EXPECT_EQ(gl_window_manager::main_window(), nullptr);
    // No main window and no current context: nothing to share with.
    EXPECT_EQ(share_context(0), nullptr);
    EXPECT_EQ(create_shared_window(0, false), nullptr);
  }
}

}  // namespace
}  // namespace ulra::gl::test
