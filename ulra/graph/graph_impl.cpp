#include "ulra/graph/graph.h"

#include <utility>

#include "ulra/assert.h"

namespace ulra::graph {

graph_module* graph::add_module(std::unique_ptr<graph_module> module) {
  if (!ULRA_ASSERT(module != nullptr)) return nullptr;
  if (!ULRA_ASSERT_MSG(get_module(module->get_id()) == nullptr, "a module with this id is in the graph already"))
    return nullptr;
  module->set_graph(this);
  modules_.push_back(std::move(module));
  return modules_.back().get();
}

graph_module* graph::get_module(std::int32_t module_id) const {
  for (const auto& m : modules_)
    if (m->get_id() == module_id) return m.get();
  return nullptr;
}

}  // namespace ulra::graph
