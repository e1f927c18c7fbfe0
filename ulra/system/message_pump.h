#pragma once
// Non-blocking message pump of the calling thread.
//
// The windows of this program are X11 windows owned by the GL layer, which
// sits above this library; it registers an event source here for every
// thread that owns windows. Start-up and the splash screen pump between long
// initialisation steps so that those windows keep repainting and answering
// the window manager:
//
//   splash->set_text("progress", "Loading media...");
//   ulra::system::dispatch_pending_messages();
//
// Thread contract: sources belong to the thread that registered them and are
// called only by `dispatch_pending_messages` on that thread. A registration
// may be dropped on any thread (the source is then never called again once
// any call of it that is already running has returned).

#include <cstdint>
#include <functional>
#include <memory>

namespace ulra::system {

// Dispatches the events that are already waiting for it and returns how many
// it dispatched. It must never block.
using event_source = std::function<std::uint32_t()>;

namespace detail {
class event_source_list;
}

// Keeps a source registered while it lives. Movable, not copyable; an empty
// registration (default-constructed or moved from) owns nothing.
class event_source_registration {
 public:
  event_source_registration() = default;
  ~event_source_registration();
  event_source_registration(event_source_registration&& other) noexcept;
  event_source_registration& operator=(event_source_registration&& other) noexcept;
  event_source_registration(const event_source_registration&) = delete;
  event_source_registration& operator=(const event_source_registration&) = delete;

  // Unregisters now; afterwards the registration is empty.
  void reset();
  bool active() const;

 private:
  friend event_source_registration add_event_source(event_source source);
  event_source_registration(std::weak_ptr<detail::event_source_list> list, std::uint64_t id)
      : list_(std::move(list)), id_(id) {}

  std::weak_ptr<detail::event_source_list> list_;
  std::uint64_t id_ = 0;
};

// Registers `source` for the calling thread. Sources are called in the order
// of registration. The registration ends when the returned object is
// destroyed or reset, or when the thread ends.
[[nodiscard]] event_source_registration add_event_source(event_source source);

// Calls every source of the calling thread once, in registration order, and
// returns the total number of events they dispatched. Never waits. A source
// registered during the pass (say, a window created by an event handler) is
// called in the same pass; one unregistered during the pass is skipped from
// then on. Sources may pump recursively; each nested call makes its own pass.
std::uint32_t dispatch_pending_messages();

}  // namespace ulra::system

// The name start-up and the splash screen were written against.
namespace ulra::win32 {
using ulra::system::dispatch_pending_messages;
}  // namespace ulra::win32
