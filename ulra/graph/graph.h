#pragma once
// A graph of modules: its identity and the look-up of its modules, as the
// module editor and the parameter editors need them.
//
// Ownership: the graph owns its modules and hands out plain pointers that
// stay valid while it holds them.
//
// Thread contract: UI thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "ulra/graph/graph_module.h"

namespace ulra::graph {

class graph {
 public:
  explicit graph(std::int32_t id) : id_(id) {}
  graph(const graph&) = delete;
  graph& operator=(const graph&) = delete;

  std::int32_t get_id() const { return id_; }
  // Takes ownership, appends and tells the module it belongs here. A module
  // id the graph already holds is reported, and the module is refused.
  graph_module* add_module(std::unique_ptr<graph_module> module);
  // Null when no module has the id.
  graph_module* get_module(std::int32_t module_id) const;
  // In the order they were added.
  const std::vector<std::unique_ptr<graph_module>>& get_modules() const { return modules_; }

 private:
  std::int32_t id_;
  std::vector<std::unique_ptr<graph_module>> modules_;
};

}  // namespace ulra::graph
