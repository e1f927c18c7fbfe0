// Hot paths that run many times per frame: emitting a signal, and opening and
// closing a profiler section while profiling is off (one atomic read each).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ulra/monitoring/profiler_repository.h"
#include "ulra/signal.h"

namespace {

void signal_emit(benchmark::State& state) {
  ulra::signal<int> s;
  int sum = 0;
  std::vector<ulra::signal<int>::token_ptr> tokens;
  for (int i = 0; i < state.range(0); ++i) tokens.push_back(s.connect([&sum](int v) { sum += v; }));
  for (auto _ : state) {
    s.emit(1);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(signal_emit)->Arg(0)->Arg(1)->Arg(8);

void profiler_section_disabled(benchmark::State& state) {
  auto& profiler = ulra::monitoring::profiler_repository::instance();
  profiler.set_enabled(false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(profiler.begin_named("log_manager::update_tolvi"));
    profiler.end_named("log_manager::update_tolvi");
  }
}
BENCHMARK(profiler_section_disabled);

}  // namespace

