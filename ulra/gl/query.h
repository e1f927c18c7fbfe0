#pragma once
// `query`: a GL query object; the profiler's GPU timing writes timestamps
// with it and reads them back. GL does not share query objects between
// contexts, so a query keeps one record per context that used it, owned by
// that context's record map, created by the first operation there and
// destroyed on that context's thread: at once when it is current, otherwise
// through a command posted to it. Only that context creates and deletes the
// record's GL name.
//
// Threads: GL work only where the record's context is current. `records_`
// keeps the set of contexts with a record (its lock order: the context's
// record mutex first).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

#include "ulra/gl/context_record_owner.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_types.h"
#include "ulra/noncopyable.h"

namespace ulra::gl {

class query : ulra::noncopyable {
 public:
  class context_data : public context_record {
   public:
    context_data(gl_context* context, query* owner);
    // Deletes the GL query (its context is current) and, unless detached,
    // leaves the query's list of contexts.
    ~context_data() override;
    void abandon() override { name_ = 0; }
    void detach() override { detached_ = true; }
    void delete_gl_object();

    gl_context* context_;
    query* query_;
    bool detached_ = false;
    gl_uint name_ = 0;
  };

  query();
  ~query();

  // Writes a timestamp (GL_TIMESTAMP) into the query on the current context.
  void query_counter(gl_enum target);
  // Reads a value of the query on the current context (GL_QUERY_RESULT waits
  // for it). `destination` is left alone without a record.
  void get_result(gl_enum parameter, std::uint64_t* destination);
  bool is_query();
  // Deletes the GL query on every context, keeping the records.
  void release_gl_objects();
  std::set<gl_context*> contexts() const;

  // Shutdown check: reports queries still alive.
  static void report_left_over_queries();
  static std::size_t query_count();

 private:
  friend class context_data;
  context_data* current_context_data();

  context_record_owner records_{this, &gl_context::query_records, &gl_context::release_query_data};
};

}  // namespace ulra::gl
