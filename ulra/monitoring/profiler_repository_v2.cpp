#include "ulra/monitoring/profiler_repository_v2.h"

#include "ulra/log_stream.h"
#include "ulra/monitoring/profiler_check.h"
#include "ulra/monitoring/profiler_path.h"
#include "ulra/monitoring/thread_id.h"

namespace ulra::monitoring {

profiler_repository_v2::profiler_tree* profiler_repository_v2::find_or_create_tree() {
  if (!is_enabled()) return nullptr;
  const std::uint32_t thread_id = current_thread_id();
  auto it = trees_.find(thread_id);
  if (it != trees_.end()) return &it->second;

  profiler_tree tree;
  tree.thread_id = thread_id;
  const std::string id_text = std::to_string(thread_id);
  tree.root = std::make_unique<profiler_node>();
  tree.root->name = id_text;
  tree.root->path = profiler_path_join(host_name_, id_text);
  tree.root->id = profiler_path_id(tree.root->path);
  tree.current_node_ = tree.root.get();
  // The root is found under the hash of the bare thread-id text, not under
  // its own id (they differ once a host name is known).
  tree.nodes[profiler_path_id(id_text)] = tree.root.get();
  return &trees_.emplace(thread_id, std::move(tree)).first->second;
}

profiler_repository_v2::profiler_tree* profiler_repository_v2::find_tree() {
  auto it = trees_.find(current_thread_id());
  return it == trees_.end() ? nullptr : &it->second;
}

std::uint32_t profiler_repository_v2::begin(const std::string& label, bool /*gpu*/) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  profiler_tree* tree = find_or_create_tree();
  if (tree == nullptr) return 0;
  if (!ULRA_PROFILER_CHECK(tree->current_node_ != nullptr, "current_node_ != nullptr")) return 0;
  profiler_node* current = tree->current_node_;
  const std::string path = profiler_path_join(current->path, label);
  const std::uint32_t id = profiler_path_id(path);
  // A section begun inside itself is not nested.
  if (!ULRA_PROFILER_CHECK(current->id != id, "current_node_->get_profiler().get_id() != id")) return 0;
  auto& child = current->children[id];
  if (!child) {
    child = std::make_unique<profiler_node>();
    child->id = id;
    child->name = label;
    child->path = path;
    child->parent = current;
    tree->nodes[id] = child.get();
  }
  tree->current_node_ = child.get();
  return id;
}

bool profiler_repository_v2::begin_by_id(std::uint32_t section_id) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  profiler_tree* tree = find_or_create_tree();
  if (tree == nullptr) return false;
  if (ULRA_PROFILER_CHECK(tree->current_node_ != nullptr, "current_node_ != nullptr") &&
      ULRA_PROFILER_CHECK(tree->current_node_->id != section_id, "current_node_->get_profiler().get_id() != id")) {
    auto it = tree->nodes.find(section_id);
    if (it != tree->nodes.end()) {
      tree->current_node_ = it->second;
      return true;
    }
  }
  log_warning << "Profiler: Could not find given profiler with id " << section_id;
  return false;
}

void profiler_repository_v2::end_by_id(std::uint32_t section_id) {
  if (!is_enabled()) return;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  profiler_tree* tree = find_tree();
  if (tree == nullptr) return;
  if (!ULRA_PROFILER_CHECK(tree->current_node_ != nullptr, "current_node_ != nullptr")) return;
  if (tree->current_node_->id == section_id) tree->current_node_ = tree->current_node_->parent;
}

void profiler_repository_v2::end(const std::string& label) {
  if (!is_enabled()) return;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  profiler_tree* tree = find_tree();
  if (tree == nullptr) return;
  if (!ULRA_PROFILER_CHECK(tree->current_node_ != nullptr, "current_node_ != nullptr")) return;
  if (tree->current_node_->name == label) tree->current_node_ = tree->current_node_->parent;
}

void profiler_repository_v2::set_thread_name(std::uint32_t thread_id, const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  thread_names_[thread_id] = name;
}

std::string profiler_repository_v2::get_thread_name(std::uint32_t thread_id) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = thread_names_.find(thread_id);
  return it == thread_names_.end() ? std::string() : it->second;
}

std::string profiler_repository_v2::current_section(std::uint32_t thread_id) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = trees_.find(thread_id);
  if (it == trees_.end() || it->second.current_node_ == nullptr || it->second.current_node_ == it->second.root.get())
    return std::string();
  return it->second.current_node_->name;
}

void profiler_repository_v2::set_host_name(std::string host_name) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  host_name_ = std::move(host_name);
}

}  // namespace ulra::monitoring
