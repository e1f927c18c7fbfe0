#include "ulra/graph/graph_base_module/graph_time_module.h"

#include <gtest/gtest.h>

#include "ulra/timing/clock.h"

namespace ulra::graph {
namespace {

TEST(graph_time_module, a_new_module_holds_its_time_paused_at_zero) {
  timing::manual_clock clock{5'000'000'000};
  timing::scoped_clock_source source{clock};
  graph_time_module m(2);
  auto* p = m.get_auto_parameter(graph_time_module::time_parameter_id);
  ASSERT_EQ(p, &m.time_parameter());
  EXPECT_EQ(p->name, "Time");
  EXPECT_EQ(p->get_id(), 0);
  EXPECT_EQ(m.get_auto_parameter(2), p);  // the time's three editor ids
  EXPECT_FALSE(m.time_parameter().clock.is_running());
  clock.advance_ns(3'000'000'000);
  EXPECT_EQ(m.time_parameter().clock.get_time().microseconds(), 0.0);
  // Paused, the editor need not follow it.
  EXPECT_FALSE(p->needs_refresh());
}

}  // namespace
}  // namespace ulra::graph
