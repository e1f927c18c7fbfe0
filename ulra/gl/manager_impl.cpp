#include <atomic>
#include <mutex>
#include <set>

#include "ulra/assert.h"
#include "ulra/gl/cg_context.h"
#include "ulra/gl/manager.h"
#include "ulra/gl/program.h"
#include "ulra/log_stream.h"

namespace ulra::gl {

// --- Cg context ------------------------------------------------------------------------

namespace cg {
namespace {

std::mutex& contexts_mutex() {
  static auto* m = new std::mutex();
  return *m;
}
std::set<cg_context_handle>& live_contexts() {
  static auto* s = new std::set<cg_context_handle>();
  return *s;
}
std::atomic<cg_context_handle> g_next_context{1};

}  // namespace

bool is_profile_supported(std::int32_t profile) {
  return profile == profile_fragment || profile == profile_vertex || profile == profile_geometry ||
         profile == profile_vertex_legacy;
}

bool is_context(cg_context_handle handle) {
  std::lock_guard lock(contexts_mutex());
  return handle != 0 && live_contexts().count(handle) != 0;
}

cg_context_handle create_context() {
  const cg_context_handle handle = g_next_context.fetch_add(1);
  std::lock_guard lock(contexts_mutex());
  live_contexts().insert(handle);
  return handle;
}

bool destroy_context(cg_context_handle handle) {
  std::lock_guard lock(contexts_mutex());
  return live_contexts().erase(handle) != 0;
}

context_holder::context_holder() : context_(create_context()) {
  ULRA_ASSERT_MSG(context_ != 0, "Failed to create Cg context.");
  if (!is_profile_supported(vertex_profile_)) log_error << "CG vertex shader profile is not supported.";
  if (!is_profile_supported(geometry_profile_)) log_error << "CG geometry shader profile is not supported.";
  if (!is_profile_supported(fragment_profile_)) log_error << "CG fragment shader profile is not supported.";
}

context_holder::~context_holder() {
  if (is_context(context_))
    destroy_context(context_);
  else
    ULRA_ASSERT_MSG(false, "Invalid Cg context.");
  context_ = 0;
}

}  // namespace cg

// --- manager --------------------------------------------------------------------------------

manager::manager() : cg_context_(std::make_unique<cg::context_holder>()) {
  log_debug << "gl::manager::manager()";
}

manager::~manager() {
  log_debug << "gl::manager::~manager()";
  {
    std::lock_guard lock(mutex_);
    programs_.clear();
  }
  cg_context_.reset();
}

program& manager::get_program(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto& slot = programs_[name];
  if (!slot) slot = std::make_unique<program>();
  return *slot;
}

std::size_t manager::program_count() {
  std::lock_guard lock(mutex_);
  return programs_.size();
}

}  // namespace ulra::gl
