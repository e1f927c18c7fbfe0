#include "ulra/assert.h"
#include "ulra/gl/gl_hooks.h"

namespace ulra::gl {

std::uint64_t gl_hooks::add(gl_event event, hook callback) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = ++last_id_;
  callbacks_[event][id] = std::move(callback);
  return id;
}

bool gl_hooks::remove(std::uint64_t id) {
  if (id == 0) return false;
  std::lock_guard lock(mutex_);
  bool found = false;
  for (auto& [event, hooks] : callbacks_) {
    if (hooks.find(id) == hooks.end()) continue;
    found = true;
    if (inside_trigger_)
      pending_removals_[event].insert(id);
    else
      hooks.erase(id);
  }
  return found;
}

void gl_hooks::trigger(gl_event event) {
  std::lock_guard lock(mutex_);
  ULRA_ASSERT(!inside_trigger_);
  inside_trigger_ = true;
  auto it = callbacks_.find(event);
  if (it != callbacks_.end()) {
    for (auto& [id, callback] : it->second)
      if (callback) callback(event);
  }
  inside_trigger_ = false;
  apply_pending_removals();
}

void gl_hooks::apply_pending_removals() {
  ULRA_ASSERT(!inside_trigger_);
  std::lock_guard lock(mutex_);
  for (auto& [event, ids] : pending_removals_) {
    auto it = callbacks_.find(event);
    if (it == callbacks_.end()) continue;
    for (auto id : ids) it->second.erase(id);
  }
  pending_removals_.clear();
}

}  // namespace ulra::gl
