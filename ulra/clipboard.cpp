#include "ulra/clipboard.h"

// X11 stays in this file: the desktop clipboard is the CLIPBOARD selection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ulra {
namespace {

std::atomic<std::int32_t> next_item_id{0};

// Xlib reports protocol errors through one process-wide handler whose default
// ends the process. Errors on the clipboard's own connection (a requestor
// window that vanished before we answered) are expected and ignored; others
// go to the handler that was installed before.
std::mutex handler_lock;
XErrorHandler previous_handler = nullptr;
std::atomic<Display*> clipboard_display{nullptr};

int clipboard_error_handler(Display* display, XErrorEvent* error) {
  if (display == clipboard_display.load()) return 0;
  XErrorHandler previous = previous_handler;
  return previous ? previous(display, error) : 0;
}

}  // namespace

// ----------------------------------------------------------------------------
// clipboard_data

clipboard_data::clipboard_data(std::string type) : id_(next_item_id.fetch_add(1)), type_(std::move(type)) {}

clipboard_data clipboard_data::make_text(const std::string& text) {
  clipboard_data item(text_type);
  item.set_data(xml_stream::create_element(text_tag, text));
  return item;
}

std::string clipboard_data::get_text() const {
  if (type_ != text_type || !data_ || data_->get_tag() != text_tag) return std::string();
  return std::string(data_->value());
}

// ----------------------------------------------------------------------------
// The desktop side: one X connection, an unmapped window that owns the
// selection, and a thread that answers the other clients' requests.

class clipboard::desktop {
 public:
  static std::unique_ptr<desktop> open() {
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    return std::unique_ptr<desktop>(new desktop(display));
  }

  ~desktop() {
    stop_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    {
      std::lock_guard<std::mutex> lock(handler_lock);
      clipboard_display.store(nullptr);
    }
    for (Window w : free_windows_) XDestroyWindow(display_, w);
    for (Window w : late_windows_) XDestroyWindow(display_, w);
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    ::close(wake_fd_);
  }

  std::uint32_t format() const { return static_cast<std::uint32_t>(format_atom_); }

  // Takes the selection; requests are then answered with `text`, or refused
  // when it is empty (the desktop clipboard reads as empty).
  void publish(const std::string& text) {
    {
      std::lock_guard<std::mutex> lock(state_lock_);
      published_ = text;
    }
    {
      std::lock_guard<std::mutex> lock(x_lock_);
      XSetSelectionOwner(display_, clipboard_atom_, window_, CurrentTime);
      // A round trip, so that another application asking right after the copy
      // already finds us as the owner.
      XSync(display_, False);
    }
    wake();
  }

  // The text on the desktop clipboard, when there is some.
  std::optional<std::string> read_text(int timeout_ms) {
    Window owner = None;
    {
      std::lock_guard<std::mutex> lock(x_lock_);
      owner = XGetSelectionOwner(display_, clipboard_atom_);
    }
    if (owner == None) return std::nullopt;
    if (owner == window_) {
      std::lock_guard<std::mutex> lock(state_lock_);
      if (published_.empty()) return std::nullopt;
      return published_;
    }

    // Every request has a requestor window of its own, so that its answer
    // (a text or a refusal, which carries no property) is told apart from a
    // late answer to an earlier request that timed out.
    const Window requestor = take_request_window();
    {
      std::lock_guard<std::mutex> state(state_lock_);
      waiting_window_ = requestor;
      answered_ = false;
      reply_.reset();
    }
    {
      std::lock_guard<std::mutex> lock(x_lock_);
      XDeleteProperty(display_, requestor, property_atom_);
      XConvertSelection(display_, clipboard_atom_, utf8_atom_, property_atom_, requestor, CurrentTime);
      XFlush(display_);
    }
    wake();
    std::unique_lock<std::mutex> state(state_lock_);
    const bool answered =
        reply_ready_.wait_for(state, std::chrono::milliseconds(timeout_ms), [&] { return answered_; });
    waiting_window_ = None;
    if (answered) {
      free_windows_.push_back(requestor);
    } else {
      // The owner may still answer; the window is reused once it has.
      late_windows_.push_back(requestor);
      if (late_windows_.size() > max_late_windows) {
        // An owner that never answers: give up the oldest window.
        const Window oldest = late_windows_.front();
        late_windows_.erase(late_windows_.begin());
        state.unlock();
        std::lock_guard<std::mutex> lock(x_lock_);
        XDestroyWindow(display_, oldest);
        XFlush(display_);
        return std::nullopt;
      }
    }
    if (!answered || !reply_ || reply_->empty()) return std::nullopt;
    return reply_;
  }

 private:
  explicit desktop(Display* display) : display_(display) {
    {
      std::lock_guard<std::mutex> lock(handler_lock);
      clipboard_display.store(display_);
      XErrorHandler old = XSetErrorHandler(&clipboard_error_handler);
      if (old != &clipboard_error_handler) previous_handler = old;
    }
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_atom_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8_atom_ = XInternAtom(display_, "UTF8_STRING", False);
    text_atom_ = XInternAtom(display_, "TEXT", False);
    targets_atom_ = XInternAtom(display_, "TARGETS", False);
    incr_atom_ = XInternAtom(display_, "INCR", False);
    property_atom_ = XInternAtom(display_, "ULRA_CLIPBOARD_PASTE", False);
    format_atom_ = XInternAtom(display_, "ULRA_CLIPBOARD_FORMAT", False);
    XFlush(display_);
    // Largest property we can write in one request (bytes), with room for the
    // request header.
    long max_request = XExtendedMaxRequestSize(display_);
    if (max_request == 0) max_request = XMaxRequestSize(display_);
    max_property_bytes_ = static_cast<std::size_t>(max_request) * 4 - 1024;
    wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
  }

  Window take_request_window() {
    {
      std::lock_guard<std::mutex> state(state_lock_);
      if (!free_windows_.empty()) {
        const Window w = free_windows_.back();
        free_windows_.pop_back();
        return w;
      }
    }
    std::lock_guard<std::mutex> lock(x_lock_);
    return XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  }

  void wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof one);
  }

  void run() {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    while (!stop_) {
      {
        std::lock_guard<std::mutex> lock(x_lock_);
        while (XPending(display_) > 0) {
          XEvent event;
          XNextEvent(display_, &event);
          handle(event);
        }
      }
      // Events that Xlib read into its queue during another thread's call do
      // not show on the socket; those calls wake this loop through the fd.
      ::poll(fds, 2, 250);
      if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto r = ::read(wake_fd_, &count, sizeof count);
      }
    }
  }

  void handle(XEvent& event) {
    switch (event.type) {
      case SelectionRequest:
        answer(event.xselectionrequest);
        break;
      case SelectionNotify:
        take_reply(event.xselection);
        break;
      default:
        break;
    }
  }

  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Obsolete clients leave the property out: then the target names it.
    const Atom property = request.property != None ? request.property : request.target;

    std::string text;
    {
      std::lock_guard<std::mutex> lock(state_lock_);
      text = published_;
    }
    if (request.selection == clipboard_atom_ && request.owner == window_) {
      if (request.target == targets_atom_) {
        const Atom targets[] = {targets_atom_, utf8_atom_, XA_STRING, text_atom_};
        XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 4);
        reply.property = property;
      } else if ((request.target == utf8_atom_ || request.target == XA_STRING || request.target == text_atom_) &&
                 !text.empty() && text.size() <= max_property_bytes_) {
        const Atom type = request.target == XA_STRING ? XA_STRING : utf8_atom_;
        XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        reply.property = property;
      }
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
  }

  // Runs on the worker with x_lock_ held.
  void take_reply(const XSelectionEvent& event) {
    bool current = false;
    {
      std::lock_guard<std::mutex> lock(state_lock_);
      current = event.requestor == waiting_window_ && !answered_;
    }
    std::optional<std::string> text;
    if (event.property != None && !current) {
      XDeleteProperty(display_, event.requestor, event.property);
    } else if (event.property != None) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, remaining = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, event.requestor, event.property, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                             &format, &items, &remaining, &data) == Success) {
        // Incremental transfers (very large texts) are not taken over.
        if (type != incr_atom_ && format == 8 && data != nullptr) text.emplace(reinterpret_cast<char*>(data), items);
        if (data) XFree(data);
      }
    }
    std::lock_guard<std::mutex> lock(state_lock_);
    if (event.requestor == waiting_window_ && !answered_) {
      reply_ = std::move(text);
      answered_ = true;
      reply_ready_.notify_all();
    } else if (auto late = std::find(late_windows_.begin(), late_windows_.end(), event.requestor);
               late != late_windows_.end()) {
      // The answer to a request that timed out: dropped, its window free again.
      free_windows_.push_back(*late);
      late_windows_.erase(late);
    }
  }

  Display* display_;
  Window window_ = None;
  Atom clipboard_atom_ = None, utf8_atom_ = None, text_atom_ = None, targets_atom_ = None, incr_atom_ = None;
  Atom property_atom_ = None, format_atom_ = None;
  std::size_t max_property_bytes_ = 0;
  std::mutex x_lock_;  // every Xlib call on display_

  std::mutex state_lock_;  // the fields below
  std::condition_variable reply_ready_;
  std::string published_;
  Window waiting_window_ = None;  // the requestor of the paste being waited for
  bool answered_ = false;
  std::optional<std::string> reply_;
  std::vector<Window> free_windows_;  // requestor windows ready for reuse
  std::vector<Window> late_windows_;  // requests that timed out, oldest first
  static constexpr std::size_t max_late_windows = 16;

  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ----------------------------------------------------------------------------
// clipboard

clipboard::clipboard() : desktop_(desktop::open()) {
  if (desktop_) format_ = desktop_->format();
}

clipboard::~clipboard() = default;

bool clipboard::has_desktop_clipboard() const {
  return desktop_ != nullptr;
}

void clipboard::set_content(const clipboard_data& item) {
  content_ = item;
  if (!desktop_) return;
  desktop_->publish(item.get_type() == clipboard_data::text_type ? item.get_text() : std::string());
}

const clipboard_data& clipboard::get_content() {
  if (desktop_) {
    if (auto text = desktop_->read_text(paste_timeout_ms_.load(std::memory_order_relaxed)))
      content_ = clipboard_data::make_text(*text);
  }
  return content_;
}

}  // namespace ulra
