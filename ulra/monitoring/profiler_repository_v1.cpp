#include "ulra/monitoring/profiler_repository_v1.h"

#include "ulra/monitoring/profiler_check.h"
#include "ulra/monitoring/thread_id.h"

namespace ulra::monitoring {

std::uint32_t profiler_repository_v1::begin(const std::string& label, bool /*gpu*/) {
  if (!is_enabled()) return 0;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (is_paused()) return 0;
  const std::uint32_t id = current_thread_id();
  auto it = threads_.find(id);
  if (it == threads_.end()) {
    thread_record record;
    record.thread_id = id;
    record.root = std::make_unique<section_node>();
    record.root->name = std::to_string(id);
    record.current_profiler_ = record.root.get();
    it = threads_.emplace(id, std::move(record)).first;
  }
  thread_record& record = it->second;
  if (!ULRA_PROFILER_CHECK(record.current_profiler_ != nullptr, "current_profiler_ != 0")) return 0;
  // A section begun inside itself is entered once.
  if (!ULRA_PROFILER_CHECK(record.current_profiler_->name != label,
                           "current_profiler_->data_->get_name() != profiler_name"))
    return 0;
  auto& child = record.current_profiler_->children[label];
  if (!child) {
    child = std::make_unique<section_node>();
    child->name = label;
    child->parent = record.current_profiler_;
  }
  record.current_profiler_ = child.get();
  return 0;
}

void profiler_repository_v1::end(const std::string& label) {
  if (is_paused() || !is_enabled()) return;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = threads_.find(current_thread_id());
  if (it == threads_.end()) return;
  thread_record& record = it->second;
  if (!ULRA_PROFILER_CHECK(record.current_profiler_ != nullptr, "current_profiler_ != 0")) return;
  if (record.current_profiler_->name == label) record.current_profiler_ = record.current_profiler_->parent;
}

void profiler_repository_v1::set_thread_name(std::uint32_t thread_id, const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  thread_names_[thread_id] = name;
}

std::string profiler_repository_v1::get_thread_name(std::uint32_t thread_id) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = thread_names_.find(thread_id);
  return it == thread_names_.end() ? std::string() : it->second;
}

std::string profiler_repository_v1::current_section(std::uint32_t thread_id) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = threads_.find(thread_id);
  if (it == threads_.end() || it->second.current_profiler_ == nullptr ||
      it->second.current_profiler_ == it->second.root.get())
    return std::string();
  return it->second.current_profiler_->name;
}

}  // namespace ulra::monitoring
