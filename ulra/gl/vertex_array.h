#pragma once
// `vertex_array`: the description of a vertex array object (element buffer,
// vertex buffer bindings, attribute formats), built into a GL object on each
// context where it is bound. GL does not share vertex array objects, so the
// array keeps one record per context, as queries and framebuffers do: made
// by the first bind there, rebuilt there when the description changed since
// (direct state access, nothing else is bound), and deleted on that
// context's thread.
//
// Threads: GL work only where the record's context is current; `records_`
// keeps the set of contexts with a record. The description is not locked: edits and
// binds of one array must not overlap in time; `version_` is atomic so an
// edit on one thread marks the description stale for every context.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "ulra/gl/context_record_owner.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_types.h"
#include "ulra/noncopyable.h"

namespace ulra::gl {

struct vertex_buffer_binding {
  gl_uint buffer = 0;
  std::uint32_t offset = 0;  // bytes
  std::int32_t stride = 0;   // bytes
};

struct vertex_attribute_format {
  std::uint32_t binding = 0;
  std::int32_t size = 0;  // components
  gl_enum type = 0;
  bool normalized = false;
  std::uint32_t relative_offset = 0;  // bytes
};

class vertex_array : ulra::noncopyable {
 public:
  class context_data : public context_record {
   public:
    context_data(gl_context* context, vertex_array* owner);
    ~context_data() override;
    void abandon() override { vao_ = 0; }
    void detach() override { detached_ = true; }
    void delete_gl_object();
    // Builds (or resets and refills) the GL object from the description.
    void rebuild();

    gl_context* context_;
    vertex_array* array_;
    bool detached_ = false;
    std::int32_t version_ = 0;
    gl_uint vao_ = 0;
    std::int32_t highest_binding_ = -1;
    std::int32_t highest_attribute_ = -1;
  };

  vertex_array();
  ~vertex_array();

  // Each accessor counts as a change (the description's version moves),
  // whether or not the caller then writes.
  gl_uint& element_buffer();
  vertex_buffer_binding& binding(std::uint32_t index);
  vertex_attribute_format& attribute(std::uint32_t index);
  void clear();
  std::int32_t version() const { return version_.load(); }

  // Binds this context's object, rebuilt when the description changed.
  void bind();
  void unbind();
  void release_gl_objects();
  std::set<gl_context*> contexts() const;
  // The GL name on the current context, 0 without one (tests).
  gl_uint current_name();

  static void report_left_over_vertex_arrays();
  static std::size_t vertex_array_count();

 private:
  friend class context_data;
  context_data* current_context_data(bool create);

  std::atomic<std::int32_t> version_{0};
  context_record_owner records_{this, &gl_context::vertex_array_records, &gl_context::release_vertex_array_data};
  gl_uint element_buffer_ = 0;
  std::map<std::uint32_t, vertex_buffer_binding> bindings_;
  std::map<std::uint32_t, vertex_attribute_format> attributes_;
};

}  // namespace ulra::gl
