#include "ulra/graph/graph_manager.h"

#include <utility>

#include "ulra/assert.h"

namespace ulra::graph {

graph* graph_manager::add_graph(std::unique_ptr<graph> g) {
  if (!ULRA_ASSERT(g != nullptr)) return nullptr;
  if (!ULRA_ASSERT_MSG(get_graph(g->get_id()) == nullptr, "a graph with this id is held already")) return nullptr;
  graph_collection_.push_back(std::move(g));
  return graph_collection_.back().get();
}

graph* graph_manager::get_graph(std::int32_t graph_id) const {
  for (const auto& g : graph_collection_)
    if (g->get_id() == graph_id) return g.get();
  return nullptr;
}

}  // namespace ulra::graph
