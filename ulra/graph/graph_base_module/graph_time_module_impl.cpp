#include "ulra/graph/graph_base_module/graph_time_module.h"

#include <memory>

#include "ulra/timing/time.h"

namespace ulra::graph {

graph_time_module::graph_time_module(std::int32_t id) : graph_module(id, "Time") {
  auto p = std::make_unique<auto_parameter_time>("Time", time_parameter_id);
  p->clock.set_speed(0.0);
  p->clock.seek(timing::time());
  time_ = p.get();
  add_auto_parameter(std::move(p));
}

}  // namespace ulra::graph
