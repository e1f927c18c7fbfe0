#include "ulra/system/message_pump.h"

#include <map>
#include <mutex>
#include <utility>

namespace ulra::system {
namespace detail {

// One list per thread. It is shared with the registrations so that dropping
// one on another thread, or after the owning thread has ended, stays safe.
class event_source_list {
 public:
  std::uint64_t add(event_source source) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint64_t id = ++last_id_;
    sources_.emplace(id, std::make_shared<event_source>(std::move(source)));
    return id;
  }

  void remove(std::uint64_t id) {
    std::shared_ptr<event_source> dropped;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    dropped = std::move(it->second);
    sources_.erase(it);
  }

  // The first source registered after `id`, or null. Ids only grow, so walking
  // with this sees sources added during a pass and skips removed ones.
  std::shared_ptr<event_source> next_after(std::uint64_t& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sources_.upper_bound(id);
    if (it == sources_.end()) return nullptr;
    id = it->first;
    return it->second;
  }

 private:
  std::mutex mutex_;
  std::uint64_t last_id_ = 0;
  std::map<std::uint64_t, std::shared_ptr<event_source>> sources_;
};

namespace {
std::shared_ptr<event_source_list>& thread_list() {
  thread_local std::shared_ptr<event_source_list> list;
  return list;
}
}  // namespace

}  // namespace detail

event_source_registration::~event_source_registration() {
  reset();
}

event_source_registration::event_source_registration(event_source_registration&& other) noexcept
    : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {
  other.list_.reset();
}

event_source_registration& event_source_registration::operator=(event_source_registration&& other) noexcept {
  if (this != &other) {
    reset();
    list_ = std::move(other.list_);
    other.list_.reset();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void event_source_registration::reset() {
  if (auto list = list_.lock()) list->remove(id_);
  list_.reset();
  id_ = 0;
}

bool event_source_registration::active() const {
  return id_ != 0 && !list_.expired();
}

event_source_registration add_event_source(event_source source) {
  auto& list = detail::thread_list();
  if (!list) list = std::make_shared<detail::event_source_list>();
  const std::uint64_t id = list->add(std::move(source));
  return event_source_registration(list, id);
}

std::uint32_t dispatch_pending_messages() {
  // Hold the list for the pass: a source may end its thread's last
  // registration, but the list lives as long as the thread.
  const std::shared_ptr<detail::event_source_list> list = detail::thread_list();
  if (!list) return 0;
  std::uint32_t count = 0;
  std::uint64_t id = 0;
  while (auto source = list->next_after(id)) {
    // The copy keeps the callable alive even when it unregisters itself.
    if (*source) count += (*source)();
  }
  return count;
}

}  // namespace ulra::system
