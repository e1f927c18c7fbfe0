#pragma once
// A graph module holding a show clock, exposed as the time parameter
// "Time" (id 0): the operator seeks it, plays and pauses it and sets its
// speed in the module panel. A new module's clock stands at zero, paused.
//
// Thread contract: UI thread; the clock takes its own lock.

#include <cstdint>

#include "ulra/auto_parameter/choice.h"
#include "ulra/graph/graph_module.h"

namespace ulra::graph {

class graph_time_module : public graph_module {
 public:
  static constexpr std::int32_t time_parameter_id = 0;

  explicit graph_time_module(std::int32_t id);

  auto_parameter_time& time_parameter() const { return *time_; }

 private:
  auto_parameter_time* time_;  // owned by the parameter list
};

}  // namespace ulra::graph
