#include <GL/glew.h>

#include "ulra/assert.h"
#include "ulra/gl/vertex_array.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

std::recursive_mutex& registry_mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
std::set<vertex_array*>& all_vertex_arrays() {
  static auto* s = new std::set<vertex_array*>();
  return *s;
}

}  // namespace

// --- record -----------------------------------------------------------------------------

vertex_array::context_data::context_data(gl_context* context, vertex_array* owner)
    : context_(context), array_(owner), version_(owner->version_.load()) {
  owner->records_.add_context(context);
}

vertex_array::context_data::~context_data() {
  delete_gl_object();
  if (!detached_ && array_) array_->records_.remove_context(context_);
}

void vertex_array::context_data::delete_gl_object() {
  if (vao_ == 0) return;
  if (!ULRA_ASSERT(context_ == gl_context::get_current_context())) return;
  glDeleteVertexArrays(1, &vao_);
  vao_ = 0;
}

void vertex_array::context_data::rebuild() {
  if (!ULRA_ASSERT(context_ == gl_context::get_current_context())) return;
  if (vao_ != 0) {
    for (std::int32_t i = 0; i <= highest_attribute_; ++i) glDisableVertexArrayAttrib(vao_, static_cast<GLuint>(i));
    for (std::int32_t i = 0; i <= highest_binding_; ++i) glVertexArrayVertexBuffer(vao_, static_cast<GLuint>(i), 0, 0, 0);
    glVertexArrayElementBuffer(vao_, 0);
  } else {
    glCreateVertexArrays(1, &vao_);
  }
  if (array_->element_buffer_ != 0) glVertexArrayElementBuffer(vao_, array_->element_buffer_);
  highest_binding_ = -1;
  for (const auto& [index, b] : array_->bindings_) {
    glVertexArrayVertexBuffer(vao_, index, b.buffer, b.offset, b.stride);
    highest_binding_ = std::max(highest_binding_, static_cast<std::int32_t>(index));
  }
  highest_attribute_ = -1;
  for (const auto& [index, a] : array_->attributes_) {
    glEnableVertexArrayAttrib(vao_, index);
    glVertexArrayAttribFormat(vao_, index, a.size, a.type, a.normalized ? GL_TRUE : GL_FALSE, a.relative_offset);
    glVertexArrayAttribBinding(vao_, index, a.binding);
    highest_attribute_ = std::max(highest_attribute_, static_cast<std::int32_t>(index));
  }
}

// --- vertex_array ------------------------------------------------------------------------

vertex_array::vertex_array() {
  std::lock_guard lock(registry_mutex());
  all_vertex_arrays().insert(this);
}

vertex_array::~vertex_array() {
  records_.release_all();
  std::lock_guard lock(registry_mutex());
  all_vertex_arrays().erase(this);
}

gl_uint& vertex_array::element_buffer() {
  ++version_;
  return element_buffer_;
}

vertex_buffer_binding& vertex_array::binding(std::uint32_t index) {
  ++version_;
  return bindings_[index];
}

vertex_attribute_format& vertex_array::attribute(std::uint32_t index) {
  ++version_;
  return attributes_[index];
}

void vertex_array::clear() {
  element_buffer_ = 0;
  bindings_.clear();
  attributes_.clear();
  ++version_;
}

std::set<gl_context*> vertex_array::contexts() const {
  return records_.contexts();
}

vertex_array::context_data* vertex_array::current_context_data(bool create) {
  gl_context* context = gl_context::get_current_context();
  if (!create && !context) return nullptr;
  if (!ULRA_ASSERT(context)) return nullptr;
  context_data* data = nullptr;
  {
    std::lock_guard lock(context->data_mutex());
    auto& map = context->vertex_array_records();
    auto it = map.find(this);
    if (it == map.end()) {
      if (!create) return nullptr;
      it = map.emplace(this, std::make_unique<context_data>(context, this)).first;
    }
    data = static_cast<context_data*>(it->second.get());
  }
  const std::int32_t version = version_.load();
  if (data->version_ != version) {
    data->rebuild();
    data->version_ = version;
  }
  return data;
}

void vertex_array::bind() {
  context_data* data = current_context_data(true);
  if (!data) return;
  if (data->vao_ == 0) data->rebuild();
  if (!ULRA_ASSERT(data->context_ == gl_context::get_current_context())) return;
  glBindVertexArray(data->vao_);
}

void vertex_array::unbind() {
  gl_context* context = gl_context::get_current_context();
  if (!context) return;
  std::lock_guard lock(context->data_mutex());
  if (context->vertex_array_records().count(this) != 0) glBindVertexArray(0);
}

gl_uint vertex_array::current_name() {
  gl_context* context = gl_context::get_current_context();
  if (!context) return 0;
  std::lock_guard lock(context->data_mutex());
  auto it = context->vertex_array_records().find(this);
  return it == context->vertex_array_records().end() ? 0 : static_cast<context_data*>(it->second.get())->vao_;
}

void vertex_array::release_gl_objects() {
  records_.for_each_record([](context_record& record) { static_cast<context_data&>(record).delete_gl_object(); });
}

void vertex_array::report_left_over_vertex_arrays() {
  std::lock_guard lock(registry_mutex());
  if (all_vertex_arrays().empty()) return;
  log_warning << "Left with " << all_vertex_arrays().size() << " vertex arrays.";
  ULRA_ASSERT(false);
}

std::size_t vertex_array::vertex_array_count() {
  std::lock_guard lock(registry_mutex());
  return all_vertex_arrays().size();
}

}  // namespace ulra::gl
