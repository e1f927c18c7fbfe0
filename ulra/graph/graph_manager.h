#pragma once
// The collection of graphs, found by graph id.
//
// Ownership: the manager owns its graphs and hands out plain pointers that
// stay valid while it holds them.
//
// Thread contract: UI thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "ulra/graph/graph.h"

namespace ulra::graph {

class graph_manager {
 public:
  // Takes ownership and appends; a graph id already held is reported and
  // the graph refused (null).
  graph* add_graph(std::unique_ptr<graph> g);
  // Null when no graph has the id.
  graph* get_graph(std::int32_t graph_id) const;
  const std::vector<std::unique_ptr<graph>>& get_graphs() const { return graph_collection_; }

 private:
  std::vector<std::unique_ptr<graph>> graph_collection_;
};

}  // namespace ulra::graph
