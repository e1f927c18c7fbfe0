#include "ulra/clipboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "support/scoped_setting.h"

// Xlib after GoogleTest: its macros (None, Bool, Status) clash with names in
// GoogleTest's headers.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on
constexpr long x_none = None;
#undef None
#undef Bool
#undef Status

extern char** environ;

namespace {

using ulra::clipboard;
using ulra::clipboard_data;

TEST(clipboard_data_test, ids_grow_and_copies_keep_them) {
  clipboard_data a("graph_modules");
  clipboard_data b = clipboard_data::make_text("x");
  EXPECT_GT(b.get_id(), a.get_id());
  clipboard_data copy = a;
  EXPECT_EQ(copy.get_id(), a.get_id());
  copy.set_data(ulra::xml_stream::create_element("module", "m"));
  EXPECT_EQ(a.get_data(), nullptr);  // the copy got its own pointer

  EXPECT_EQ(b.get_text(), "x");
  EXPECT_EQ(b.get_type(), "text_type");
  EXPECT_EQ(copy.get_text(), "");                         // not a text item
  EXPECT_EQ(clipboard_data("text_type").get_text(), "");  // text item without data
}

// A private X server for the desktop-clipboard tests: Xvfb picks a free
// display number itself (-displayfd). Skips when it cannot be started.
class private_display {
 public:
  private_display() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd_text = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",     "-displayfd", fd_text.c_str(), "-screen", "0",
                          "64x64x24", "-nolisten",  "tcp",           nullptr};
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      ::close(fds[0]);
      return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && ::poll(&p, 1, 100) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~private_display() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Another application on the same display, written with plain Xlib.
class peer_client {
 public:
  explicit peer_client(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    property_ = XInternAtom(display_, "PEER_PASTE", False);
  }
  ~peer_client() {
    stop_ = true;
    if (server_.joinable()) server_.join();
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  // Pastes: the text the clipboard owner hands over, or nothing.
  std::optional<std::string> paste() {
    XConvertSelection(display_, clipboard_, utf8_, property_, window_, CurrentTime);
    XFlush(display_);
    XEvent event;
    if (!next_event(SelectionNotify, event) || event.xselection.property == x_none) return std::nullopt;
    Atom type;
    int format;
    unsigned long items, remaining;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, window_, property_, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &items,
                       &remaining, &data);
    std::string text(reinterpret_cast<char*>(data), items);
    XFree(data);
    return text;
  }

  // Copies: takes the selection and serves `text` from a thread.
  void copy(const std::string& text) {
    own_selection();
    server_ = std::thread([this, text] {
      while (!stop_) {
        XEvent event;
        if (next_event(SelectionRequest, event)) answer(event.xselectionrequest, text);
      }
    });
  }

  // Copies, but holds the first paste request until a second one comes: then
  // answers the first with `late` (a text, or a refusal when empty) and,
  // a moment later, the second with `fresh`.
  void copy_answering_late(std::optional<std::string> late, const std::string& fresh) {
    own_selection();
    server_ = std::thread([this, late, fresh] {
      XEvent first, second;
      if (!next_event(SelectionRequest, first) || !next_event(SelectionRequest, second)) return;
      answer(first.xselectionrequest, late);
      // Gives the requestor time to take the late answer before the right
      // one arrives, so that mixing the two up shows.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      answer(second.xselectionrequest, fresh);
    });
  }

 private:
  void own_selection() {
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    XSync(display_, False);  // the server knows the new owner before we return
  }

  // Hands `text` over, or refuses when there is none.
  void answer(const XSelectionRequestEvent& request, const std::optional<std::string>& text) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = text ? request.property : x_none;
    if (text)
      XChangeProperty(display_, request.requestor, request.property, utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text->data()), static_cast<int>(text->size()));
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
  }

  // Waits (bounded) for an event of `type`.
  bool next_event(int type, XEvent& event) {
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    for (int i = 0; i < 50 && !stop_; ++i) {
      while (XPending(display_) > 0) {
        XNextEvent(display_, &event);
        if (event.type == type) return true;
      }
      ::poll(&p, 1, 40);
    }
    return false;
  }

  Display* display_;
  Window window_;
  Atom clipboard_, utf8_, property_;
  std::atomic<bool> stop_{false};
  std::thread server_;
};

class clipboard_desktop_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new private_display();
    if (server_->name().empty()) return;
    const char* old = std::getenv("DISPLAY");
    old_display_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("DISPLAY", server_->name().c_str(), 1);
    clipboard::destroy();
  }
  static void TearDownTestSuite() {
    clipboard::destroy();
    if (old_display_)
      ::setenv("DISPLAY", old_display_->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_->name().empty()) GTEST_SKIP() << "no private X server (Xvfb) could be started";
    ASSERT_TRUE(clipboard::instance()->has_desktop_clipboard());
  }

  static inline private_display* server_ = nullptr;
  static inline std::optional<std::string> old_display_;
};

TEST_F(clipboard_desktop_test, private_item_comes_back_while_no_text_is_published) {
  clipboard_data graph("graph_modules");
  graph.set_data(ulra::xml_stream::create_element("module", "42"));
  clipboard::instance()->set_content(graph);
  const auto& read = clipboard::instance()->get_content();
  EXPECT_EQ(read.get_id(), graph.get_id());
  EXPECT_EQ(read.get_type(), "graph_modules");

  peer_client peer(server_->name());
  EXPECT_EQ(peer.paste(), std::nullopt);  // copying a private item emptied the desktop clipboard
}

TEST_F(clipboard_desktop_test, copied_text_pastes_in_another_application) {
  clipboard::instance()->set_content(clipboard_data::make_text("Hello from Kaveli"));
  peer_client peer(server_->name());
  EXPECT_EQ(peer.paste(), std::optional<std::string>("Hello from Kaveli"));

  clipboard::instance()->set_content(clipboard_data::make_text(""));
  EXPECT_EQ(peer.paste(), std::nullopt);  // an empty text leaves the clipboard empty
}

TEST_F(clipboard_desktop_test, text_copied_in_another_application_wins) {
  clipboard::instance()->set_content(clipboard_data("graph_modules"));
  peer_client peer(server_->name());
  peer.copy("pasted from elsewhere");
  const auto& read = clipboard::instance()->get_content();
  EXPECT_EQ(read.get_type(), "text_type");
  EXPECT_EQ(read.get_text(), "pasted from elsewhere");
}

// A paste request that timed out may still be answered; that answer must not
// be taken for the answer to the next request.
TEST_F(clipboard_desktop_test, a_late_answer_is_not_taken_for_the_next_paste) {
  struct row {
    const char* name;
    std::optional<std::string> late;
  };
  for (const row& r : {row{"late text", std::string("stale text")}, row{"late refusal", std::nullopt}}) {
    SCOPED_TRACE(r.name);
    clipboard::instance()->set_content(clipboard_data("graph_modules"));
    peer_client peer(server_->name());
    peer.copy_answering_late(r.late, "fresh text");

    ulra::test::scoped_restore default_timeout(
        [] { clipboard::instance()->set_paste_timeout_ms(clipboard::paste_timeout_ms); });
    clipboard::instance()->set_paste_timeout_ms(100);
    EXPECT_EQ(clipboard::instance()->get_content().get_type(), "graph_modules");  // timed out
    clipboard::instance()->set_paste_timeout_ms(5000);
    const auto& read = clipboard::instance()->get_content();
    EXPECT_EQ(read.get_type(), "text_type");
    EXPECT_EQ(read.get_text(), "fresh text");
  }
}

}  // namespace
