#pragma once
// `context_record_owner`: the owner's side of the per-context records of an
// object GL does not share between contexts (framebuffers, queries, vertex
// arrays). It knows which contexts hold a record of the owner and releases
// those records, each on its own context's thread: at once where that
// context is current on the calling thread, otherwise by a command posted to
// the context, after detaching the record from the dying owner.
//
// Threads: `mutex_` (recursive) guards the set of contexts. Lock order: a
// context's record mutex before `mutex_` (records join and leave the set from
// their constructor and destructor, which run with the record mutex held),
// so `mutex_` is never held here while a record mutex is taken.

#include <mutex>
#include <set>

#include "ulra/gl/gl_context.h"

namespace ulra::gl {

class context_record_owner {
 public:
  // Which of the context's record maps holds the owner's records, and the
  // context operation that destroys one of them.
  using records_of = gl_context::record_map& (gl_context::*)();
  using release_of = bool (gl_context::*)(const void*);

  // `key`: the owner's address, the key of its records.
  context_record_owner(const void* key, records_of records, release_of release)
      : key_(key), records_(records), release_(release) {}

  // Called by a record when it is made and when it is destroyed.
  void add_context(gl_context* context);
  void remove_context(gl_context* context);
  std::set<gl_context*> contexts() const;

  // Runs `work` on the owner's record of every context in the set, where that
  // context is current: at once for the calling thread's context, posted for
  // the others (the posted command skips a record gone by then).
  void for_each_record(void (*work)(context_record&)) const;
  // Releases the record on every context in the set and empties the set.
  // Called by the owner's destructor.
  void release_all();

 private:
  const void* key_;
  records_of records_;
  release_of release_;
  mutable std::recursive_mutex mutex_;
  std::set<gl_context*> contexts_;
};

// Releases the record `key` holds in `context`'s map `records`: at once when
// `context` is current on the calling thread, otherwise the record is
// detached and its release posted to `context`. Nothing is posted when the
// context holds no such record.
void release_context_record(gl_context* context, context_record_owner::records_of records,
                            context_record_owner::release_of release, const void* key);

}  // namespace ulra::gl
