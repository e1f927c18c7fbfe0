// The log window's per-frame refresh with a full store (500 records of each
// stored level, 2,500 lines), against the 16.7 ms of a 60 Hz frame:
// - a still frame: nothing new was logged (goal: 0 allocations, no layout);
// - a busy frame: 10 new records (logging included), so 10 lines are added,
//   the 10 oldest removed and the list laid out once.
// No display needed: the refresh builds items but draws nothing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_shared.h"
#include "ulra/gl/ui/tolvi/log_window.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/log_manager.h"

namespace {

using namespace ulra::tolvi;
using ulra::log_manager;

constexpr std::int32_t k_logs_id = 120237000;
constexpr int k_stored_levels[] = {ulra::log_level_info, ulra::log_level_warning, ulra::log_level_error,
                                   ulra::log_level_android, ulra::log_level_verbose};

// A log manager of its own writing into a temporary folder, its full store
// shown by a built panel in a top-level window of the root.
struct bench_log_window {
  std::string folder;
  std::string previous_folder = log_manager::log_folder_;
  std::unique_ptr<log_manager> manager;
  std::unique_ptr<log_window> panel;
  widget* window = nullptr;
  std::uint64_t logged = 0;

  bench_log_window() {
    char name[] = "/tmp/bench_log_window_XXXXXX";
    if (mkdtemp(name)) folder = name;
    log_manager::log_folder_ = folder;
    manager = std::make_unique<log_manager>("bench_log_window.txt", 500, 3'600'000);
    manager->set_level_filter_bit(ulra::log_level_verbose, true);
    panel = std::make_unique<log_window>(*manager);
    window = new widget("Logs", k_logs_id, true, true, false);
    window->set_size(768, 300);
    tolvi_interface::instance()->add_container(window);
    panel->build_tolvi(window);
    for (int i = 0; i < 500; ++i) log_round();
    panel->update_tolvi();
    panel->update_tolvi();
  }
  ~bench_log_window() {
    panel.reset();
    tolvi_interface::instance()->remove_container(window, true);
    manager.reset();
    log_manager::log_folder_ = previous_folder;
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  bench_log_window(const bench_log_window&) = delete;
  bench_log_window& operator=(const bench_log_window&) = delete;

  // One record of each stored level.
  void log_round() {
    for (int level : k_stored_levels)
      manager->log("fixture " + std::to_string(logged++) + " answered on universe 3", level, "io.artnet",
                   ulra::timing::date_time::now(), "");
  }
};

void BM_log_window_still_frame(benchmark::State& state) {
  bench_log_window w;
  std::uint64_t allocs = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    const std::uint64_t before = ulra::tolvi::bench::allocations();
    w.panel->update_tolvi();
    allocs += ulra::tolvi::bench::allocations() - before;
    ++frames;
  }
  const item* lines = w.window->find_item(k_logs_id + static_cast<std::int32_t>(log_window::control::messages), 0);
  state.counters["lines"] =
      lines && lines->get_base_type() == 2 ? static_cast<const container*>(lines)->get_item_count() : 0;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_log_window_still_frame)->Unit(benchmark::kMicrosecond);

void BM_log_window_frame_with_10_new_records(benchmark::State& state) {
  bench_log_window w;
  for (auto _ : state) {
    w.log_round();
    w.log_round();
    w.panel->update_tolvi();
  }
}
BENCHMARK(BM_log_window_frame_with_10_new_records)->Unit(benchmark::kMillisecond);

}  // namespace
