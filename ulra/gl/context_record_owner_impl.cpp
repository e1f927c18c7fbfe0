#include "ulra/gl/context_record_owner.h"

#include "ulra/assert.h"

namespace ulra::gl {

void context_record_owner::add_context(gl_context* context) {
  std::lock_guard lock(mutex_);
  ULRA_ASSERT(contexts_.find(context) == contexts_.end());
  contexts_.insert(context);
}

void context_record_owner::remove_context(gl_context* context) {
  std::lock_guard lock(mutex_);
  ULRA_ASSERT(contexts_.find(context) != contexts_.end());
  contexts_.erase(context);
}

std::set<gl_context*> context_record_owner::contexts() const {
  std::lock_guard lock(mutex_);
  return contexts_;
}

void context_record_owner::for_each_record(void (*work)(context_record&)) const {
  gl_context* current = gl_context::get_current_context();
  // A copy of the set: `mutex_` is not held while record mutexes are taken.
  for (gl_context* c : contexts()) {
    auto run = [c, key = key_, records = records_, work] {
      std::lock_guard lock(c->data_mutex());
      auto& map = (c->*records)();
      auto it = map.find(key);
      if (it != map.end()) work(*it->second);
    };
    if (c == current)
      run();
    else
      c->post_command(run);
  }
}

void context_record_owner::release_all() {
  for (;;) {
    gl_context* c = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (contexts_.empty()) break;
      c = *contexts_.begin();
    }
    // On the current context the record leaves the set itself.
    release_context_record(c, records_, release_, key_);
    std::lock_guard lock(mutex_);
    contexts_.erase(c);  // also when the context held no record
  }
}

void release_context_record(gl_context* context, context_record_owner::records_of records,
                            context_record_owner::release_of release, const void* key) {
  if (context == gl_context::get_current_context()) {
    (context->*release)(key);
    return;
  }
  bool has_record = false;
  {
    std::lock_guard lock(context->data_mutex());
    auto& map = (context->*records)();
    auto it = map.find(key);
    if (it != map.end()) {
      it->second->detach();
      has_record = true;
    }
  }
  // The command holds the two pointers only: the owner is gone when it runs.
  if (has_record) context->post_command([context, release, key] { (context->*release)(key); });
}

}  // namespace ulra::gl
