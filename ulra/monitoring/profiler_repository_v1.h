#pragma once
// First-generation profiler repository: per thread, a tree of sections keyed
// by label, rooted at a section named by the thread id in decimal.
//
// This holds the section nesting and the thread names; section timing and
// statistics windows attach to the nodes.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ulra/monitoring/repository_version.h"

namespace ulra::monitoring {

class profiler_repository_v1 : public repository_version {
 public:
  struct section_node {
    std::string name;
    section_node* parent = nullptr;  // not owned; null at the root
    std::map<std::string, std::unique_ptr<section_node>> children;
  };
  struct thread_record {
    std::uint32_t thread_id = 0;
    std::unique_ptr<section_node> root;
    section_node* current_profiler_ = nullptr;
  };

  bool begin_by_id(std::uint32_t) override { return false; }
  std::uint32_t begin(const std::string& label, bool gpu) override;
  void end_by_id(std::uint32_t) override {}
  void end(const std::string& label) override;
  void set_thread_name(std::uint32_t thread_id, const std::string& name) override;
  std::string get_thread_name(std::uint32_t thread_id) const override;
  std::string current_section(std::uint32_t thread_id) const override;

 private:
  std::map<std::uint32_t, std::string> thread_names_;
  std::map<std::uint32_t, thread_record> threads_;
};

}  // namespace ulra::monitoring
