// A panel of 1,000 parameter editor rows (floats, three-float vectors and
// integers in turn) in a hidden 1280 x 720 window with the default skin,
// against the 16.7 ms of a 60 Hz frame on llvmpipe (goal: under 2 ms):
// - refresh: every parameter's value changes each frame; the frame refreshes
//   every row from its parameter, lays the panel out and draws the root,
//   finished on the GPU (glFinish);
// - refresh only: the same refresh without layout and draw, the handler's
//   own share;
// - a still frame: layout and draw with nothing changed, the floor of the
//   first.
// Both count allocations per frame once the rows have drawn a few frames
// ("allocs_per_frame"; goal: 0). Needs a display (scripts/with-display).

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_shared.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/ui/tolvi/auto_parameter_handler.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace {

using namespace ulra::tolvi;
namespace handler = auto_parameter_handler;

constexpr int k_rows = 1'000;
constexpr std::int32_t k_offset = 22001;

// The parameters and their panel, a top-level container of the root for the
// benchmark's life.
struct bench_panel {
  std::vector<std::unique_ptr<ulra::auto_parameter>> parameters;
  widget* panel = nullptr;

  bench_panel() {
    panel = new widget("parameters", 1, true, true, false);
    panel->lock_layout();
    std::int32_t id = 0;
    for (int i = 0; i < k_rows; ++i) {
      const std::string name = "parameter " + std::to_string(i);
      switch (i % 3) {
        case 0:
          parameters.push_back(std::make_unique<ulra::auto_parameter_float>(name, id, 0.5f, 0.0f, 1.0f));
          break;
        case 1:
          parameters.push_back(std::make_unique<ulra::auto_parameter_float3>(name, id, 0, 0, 0, -1, -1, -1, 1, 1, 1,
                                                                             "X", "Y", "Z"));
          break;
        default:
          parameters.push_back(std::make_unique<ulra::auto_parameter_int>(name, id, 0, -1000, 1000));
          break;
      }
      id += parameters.back()->get_id_count();
      panel->add_item(handler::fill_tolvi(parameters.back().get(), k_offset, 300).release());
    }
    panel->unlock_layout(false);
    panel->set_auto_size(false);
    panel->set_size(340, 680);
    tolvi_interface::instance()->add_container(panel);
    panel->set_position(20, 20);
    panel->update_layout();
  }
  ~bench_panel() { tolvi_interface::instance()->remove_container(panel, true); }
  bench_panel(const bench_panel&) = delete;
  bench_panel& operator=(const bench_panel&) = delete;

  // Every value moves with the frame number.
  void change_values(std::int64_t frame) {
    const float f = static_cast<float>(frame % 100) / 100.0f;
    for (auto& p : parameters) {
      if (auto* x = dynamic_cast<ulra::auto_parameter_float*>(p.get()))
        x->value = f;
      else if (auto* v = dynamic_cast<ulra::auto_parameter_float3*>(p.get()))
        v->value = {f, -f, f * 0.5f};
      else if (auto* n = dynamic_cast<ulra::auto_parameter_int*>(p.get()))
        n->value = static_cast<std::int32_t>(frame % 2000) - 1000;
    }
  }
  void refresh() {
    for (auto& p : parameters) handler::update_tolvi(p.get(), p->get_id(), panel, k_offset, std::string());
  }
};

using bench::draw_frame;

// Times `frame` once per iteration, counting what it allocates.
template <typename Frame>
void measure(benchmark::State& state, Frame frame) {
  std::uint64_t allocs = 0, frames = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::allocations();
    frame();
    allocs += bench::allocations() - before;
    ++frames;
  }
  state.counters["rows"] = k_rows;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}

void BM_parameter_rows_1000_refresh_frame(benchmark::State& state) {
  if (!bench::prepare_frame(state)) return;
  bench_panel b;
  std::int64_t n = 0;
  auto frame = [&] {
    b.change_values(++n);
    b.refresh();
    draw_frame(b.panel);
  };
  // Text runs, pictures and vertex buffers are made by the first frames.
  for (int i = 0; i < 3; ++i) frame();
  measure(state, frame);
}
BENCHMARK(BM_parameter_rows_1000_refresh_frame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

void BM_parameter_rows_1000_refresh_only(benchmark::State& state) {
  if (!bench::prepare_frame(state)) return;
  bench_panel b;
  std::int64_t n = 0;
  auto frame = [&] {
    b.change_values(++n);
    b.refresh();
  };
  for (int i = 0; i < 3; ++i) frame();
  measure(state, frame);
}
BENCHMARK(BM_parameter_rows_1000_refresh_only)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

void BM_parameter_rows_1000_still_frame(benchmark::State& state) {
  if (!bench::prepare_frame(state)) return;
  bench_panel b;
  for (int i = 0; i < 3; ++i) draw_frame(b.panel);
  measure(state, [&] { draw_frame(b.panel); });
}
BENCHMARK(BM_parameter_rows_1000_still_frame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

}  // namespace
