// A list of 100,000 rows (list items) in a hidden 1280 x 720 window with the
// default skin, against the 16.7 ms of a 60 Hz frame on llvmpipe:
// - scrolling: a frame scrolls the list by 3 rows (as a wheel notch does),
//   lays it out and draws the root, finished on the GPU (glFinish);
// - range selection: a frame selects a range of 10,000 rows (moving by 1,000
//   rows every frame, as a Shift+click at another row does), lays the list
//   out and draws it.
// - a still frame: layout and draw with nothing changed, the floor of the
//   two above.
// All count allocations per frame once the list is built and has drawn a
// few frames ("allocs_per_frame"; goal: 0) and report the rows the frame
// drew. Needs a display (scripts/with-display).

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "bench_shared.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace {

using namespace ulra::tolvi;

constexpr int k_rows = 100'000;

// The list, a top-level container of the root for the benchmark's life.
struct bench_list {
  list* rows = nullptr;

  bench_list() {
    rows = new list("rows", 1, true, true, false);
    rows->lock_layout();
    rows->set_selection_mode(2);
    for (int i = 0; i < k_rows; ++i) rows->add_row(new list_item("row " + std::to_string(i), invalid_id), i);
    rows->unlock_layout(false);
    rows->set_auto_size(false);
    rows->set_size(480, 680);
    tolvi_interface::instance()->add_container(rows);
    rows->set_position(20, 20);
    rows->update_layout();
  }
  ~bench_list() { tolvi_interface::instance()->remove_container(rows, true); }
  bench_list(const bench_list&) = delete;
  bench_list& operator=(const bench_list&) = delete;

  std::size_t drawn_count() const {
    const std::uint64_t frame = tolvi_interface::instance()->get_frame_counter();
    std::size_t n = 0;
    for (const item* it : rows->get_items()) n += it->get_last_drawn_frame() == frame ? 1 : 0;
    return n;
  }
};

using bench::draw_frame;

void report(benchmark::State& state, const bench_list& b, std::uint64_t allocs, std::uint64_t frames) {
  state.counters["rows"] = static_cast<double>(b.rows->get_row_count());
  state.counters["rows_drawn"] = static_cast<double>(b.drawn_count());
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}

// Times `frame` once per iteration, counting what it allocates.
template <typename Frame>
void measure(benchmark::State& state, const bench_list& b, Frame frame) {
  std::uint64_t allocs = 0, frames = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::allocations();
    frame();
    allocs += bench::allocations() - before;
    ++frames;
  }
  report(state, b, allocs, frames);
}

void BM_list_100000_rows_scroll_frame(benchmark::State& state) {
  if (!bench::prepare_frame(state)) return;
  bench_list b;
  std::int32_t row = 0;
  auto frame = [&] {
    row = (row + 3) % k_rows;
    container::scroll_to_row(b.rows, row, k_rows);
    draw_frame(b.rows);
  };
  // Text runs, pictures and vertex buffers are made by the first frames.
  for (int i = 0; i < 3; ++i) frame();
  measure(state, b, [&] { frame(); });
}
BENCHMARK(BM_list_100000_rows_scroll_frame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_list_100000_rows_still_frame(benchmark::State& state) {
  if (!bench::prepare_frame(state)) return;
  bench_list b;
  container::scroll_to_row(b.rows, k_rows / 2, k_rows);
  for (int i = 0; i < 3; ++i) draw_frame(b.rows);
  measure(state, b, [&] { draw_frame(b.rows); });
}
BENCHMARK(BM_list_100000_rows_still_frame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_list_100000_rows_select_range_frame(benchmark::State& state) {
  if (!bench::prepare_frame(state)) return;
  bench_list b;
  constexpr int k_range = 10'000;
  std::vector<std::int32_t> range(k_range);
  std::int32_t start = 0;
  auto frame = [&] {
    start = (start + 1000) % (k_rows - k_range);
    std::iota(range.begin(), range.end(), start);
    b.rows->set_multiple_selection(range, start + k_range - 1);
    draw_frame(b.rows);
  };
  for (int i = 0; i < 3; ++i) frame();
  measure(state, b, [&] { frame(); });
}
BENCHMARK(BM_list_100000_rows_select_range_frame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

}  // namespace
