#pragma once
// Callbacks per GL event: 2 before a buffer swap, 3 and then 4 after it (also
// after a failed one), 5 when a context's render context is destroyed.
//
// Callbacks run on the triggering thread (the render thread that swaps or
// destroys a context) with the hooks mutex held. A callback may remove hooks,
// its own included (the removal takes effect when the trigger ends); it must
// not add hooks or trigger again.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "ulra/singleton.h"

namespace ulra::gl {

class gl_hooks : public ulra::singleton<gl_hooks> {
 public:
  using gl_event = std::int32_t;
  using hook = std::function<void(gl_event)>;

  // Returns the new hook's id (ids start at 1).
  std::uint64_t add(gl_event event, hook callback);
  // False for id 0 and for an id no event holds.
  bool remove(std::uint64_t id);
  void trigger(gl_event event);

 private:
  friend class ulra::singleton<gl_hooks>;
  gl_hooks() = default;

  void apply_pending_removals();

  std::recursive_mutex mutex_;
  std::unordered_map<gl_event, std::map<std::uint64_t, hook>> callbacks_;
  std::uint64_t last_id_ = 0;
  bool inside_trigger_ = false;
  std::unordered_map<gl_event, std::set<std::uint64_t>> pending_removals_;
};

}  // namespace ulra::gl
