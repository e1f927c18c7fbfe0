#include <GL/glew.h>

#include "ulra/assert.h"
#include "ulra/gl/query.h"
#include "ulra/log_stream.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::gl {
namespace {

std::recursive_mutex& registry_mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
std::set<query*>& all_queries() {
  static auto* s = new std::set<query*>();
  return *s;
}

}  // namespace

// --- record -----------------------------------------------------------------------------

query::context_data::context_data(gl_context* context, query* owner) : context_(context), query_(owner) {
  owner->records_.add_context(context);
}

query::context_data::~context_data() {
  delete_gl_object();
  if (!detached_ && query_) query_->records_.remove_context(context_);
}

void query::context_data::delete_gl_object() {
  if (name_ == 0) return;
  if (!ULRA_ASSERT_MSG(context_ == gl_context::get_current_context(),
                       "gl_context instance is not current when deleting a query"))
    return;
  glDeleteQueries(1, &name_);
  name_ = 0;
}

// --- query -------------------------------------------------------------------------------

query::query() {
  std::lock_guard lock(registry_mutex());
  all_queries().insert(this);
}

query::~query() {
  records_.release_all();
  std::lock_guard lock(registry_mutex());
  all_queries().erase(this);
}

std::set<gl_context*> query::contexts() const {
  return records_.contexts();
}

query::context_data* query::current_context_data() {
  gl_context* context = gl_context::get_current_context();
  if (!context) {
    static ulra::timing::report_throttle throttle(1000);
    if (throttle.due())
      ULRA_ASSERT_MSG(context, "Attempted to retrieve a query context data with no valid OpenGL context.");
    return nullptr;
  }
  std::lock_guard lock(context->data_mutex());
  auto& slot = context->query_records()[this];
  if (!slot) slot = std::make_unique<context_data>(context, this);
  return static_cast<context_data*>(slot.get());
}

void query::query_counter(gl_enum target) {
  context_data* data = current_context_data();
  if (!data) return;
  if (!ULRA_ASSERT_MSG(data->context_ == gl_context::get_current_context(),
                       "gl_context instance is not current when generating a query"))
    return;
  if (data->name_ == 0) glGenQueries(1, &data->name_);
  glQueryCounter(data->name_, target);
}

void query::get_result(gl_enum parameter, std::uint64_t* destination) {
  context_data* data = current_context_data();
  if (!data || !ULRA_ASSERT(destination != nullptr)) return;
  if (!ULRA_ASSERT_MSG(data->context_ == gl_context::get_current_context(),
                       "gl_context instance is not current when generating a query"))
    return;
  if (data->name_ == 0) glGenQueries(1, &data->name_);
  glGetQueryObjectui64v(data->name_, parameter, reinterpret_cast<GLuint64*>(destination));
}

bool query::is_query() {
  gl_context* context = gl_context::get_current_context();
  if (!context) return false;
  std::lock_guard lock(context->data_mutex());
  auto it = context->query_records().find(this);
  if (it == context->query_records().end()) return false;
  const gl_uint name = static_cast<context_data*>(it->second.get())->name_;
  return name != 0 && glIsQuery(name) == GL_TRUE;
}

void query::release_gl_objects() {
  records_.for_each_record([](context_record& record) { static_cast<context_data&>(record).delete_gl_object(); });
}

void query::report_left_over_queries() {
  std::lock_guard lock(registry_mutex());
  if (all_queries().empty()) return;
  log_warning << "Left with " << all_queries().size() << " queries.";
  ULRA_ASSERT_MSG(false, "Unexpected left over gl::queries");
}

std::size_t query::query_count() {
  std::lock_guard lock(registry_mutex());
  return all_queries().size();
}

}  // namespace ulra::gl
