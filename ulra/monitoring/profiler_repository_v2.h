#pragma once
// Second-generation profiler repository: per thread, a tree of sections
// identified by the hash of their path (profiler_path.h), rooted at a node
// whose path is the host name joined to the thread id in decimal.
//
// This holds the section nesting, the section ids and the thread names;
// section timing, the statistics windows and the exchange with other systems
// attach to the nodes and the repository.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ulra/monitoring/repository_version.h"

namespace ulra::monitoring {

class profiler_repository_v2 : public repository_version {
 public:
  struct profiler_node {
    std::uint32_t id = 0;
    std::string name;
    std::string path;
    profiler_node* parent = nullptr;  // not owned; null at the root
    std::map<std::uint32_t, std::unique_ptr<profiler_node>> children;
  };
  struct profiler_tree {
    std::uint32_t thread_id = 0;
    std::unique_ptr<profiler_node> root;
    profiler_node* current_node_ = nullptr;
    std::map<std::uint32_t, profiler_node*> nodes;  // every node of the tree by id
  };

  bool begin_by_id(std::uint32_t section_id) override;
  std::uint32_t begin(const std::string& label, bool gpu) override;
  void end_by_id(std::uint32_t section_id) override;
  void end(const std::string& label) override;
  void set_thread_name(std::uint32_t thread_id, const std::string& name) override;
  std::string get_thread_name(std::uint32_t thread_id) const override;
  std::string current_section(std::uint32_t thread_id) const override;

  // The host name that leads every root path; empty until the network side
  // knows it. Trees made before a change keep their paths.
  void set_host_name(std::string host_name);

 private:
  // The calling thread's tree, made on first use; null while disabled.
  profiler_tree* find_or_create_tree();
  profiler_tree* find_tree();

  std::string host_name_;
  std::map<std::uint32_t, std::string> thread_names_;
  std::map<std::uint32_t, profiler_tree> trees_;
};

}  // namespace ulra::monitoring
