// The clocks are read many times per frame by many threads, and the show
// engine and graphs evaluate many time values per frame: both must stay a few
// nanoseconds and allocation-free.
#include <benchmark/benchmark.h>

#include "ulra/timing/time.h"

namespace {

void bm_get_time_ms(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ulra::timing::get_time_ms());
}
BENCHMARK(bm_get_time_ms)->ThreadRange(1, 8);

void bm_get_precise_time_us(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ulra::timing::get_precise_time_us());
}
BENCHMARK(bm_get_precise_time_us);

void bm_time_frame_arithmetic(benchmark::State& state) {
  ulra::timing::time t(3'723'500'000.0);
  const ulra::timing::time step(40'000.0);
  for (auto _ : state) {
    t += step;
    benchmark::DoNotOptimize(t.to_frames());
    benchmark::DoNotOptimize(t.frames_part());
    benchmark::DoNotOptimize(t < step);
  }
}
BENCHMARK(bm_time_frame_arithmetic);

void bm_timecode_string(benchmark::State& state) {
  const ulra::timing::time t(3'723'500'000.0);
  for (auto _ : state) benchmark::DoNotOptimize(t.to_timecode_string());
}
BENCHMARK(bm_timecode_string);

void bm_date_time_now(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ulra::timing::date_time::now());
}
BENCHMARK(bm_date_time_now);

}  // namespace

BENCHMARK_MAIN();
