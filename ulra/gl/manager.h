#pragma once
// The GL manager: the process's Cg context and a cache of named shader
// programs that effects and render groups share.
//
// Lifetime: created on first `instance` (any thread), destroyed by the
// ordered teardown of singletons at shutdown (`manager::destroy`), or at
// process exit when still alive. A program reference from `get_program`
// stays valid until the manager is destroyed.
//
// Threads: `get_program` and `program_count` take the manager's recursive
// mutex; the programs themselves are used on the rendering threads.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ulra/gl/cg_context.h"
#include "ulra/noncopyable.h"
#include "ulra/singleton.h"

namespace ulra::gl {

class program;

class manager : public ulra::singleton<manager>, ulra::noncopyable {
 public:
  virtual ~manager();

  // The program stored under `name`, created empty on first request.
  program& get_program(const std::string& name);
  std::size_t program_count();

  cg::context_holder& get_cg_context() { return *cg_context_; }

 private:
  friend class ulra::singleton<manager>;
  manager();

  std::unique_ptr<cg::context_holder> cg_context_;
  std::recursive_mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<program>> programs_;
};

}  // namespace ulra::gl
