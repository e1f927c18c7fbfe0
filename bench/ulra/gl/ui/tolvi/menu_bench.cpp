// Opening a contextual menu of 500 entries in a hidden 1280 x 720 window
// with the default skin, against the 16.7 ms of a 60 Hz frame: one iteration
// builds the menu (500 button entries, every one widened to the widest),
// lays it out, opens it at the pointer as the root's pop-up and draws the
// first frame, finished on the GPU (glFinish). The menu is then closed and
// destroyed outside the timing. A second case opens an already built menu
// again (the common case: menus are kept for the next opening). Needs a
// display (scripts/with-display).
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_shared.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/contextual_menu.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace {

using namespace ulra::tolvi;

constexpr int entry_count = 500;

std::unique_ptr<contextual_menu> build_menu(const std::vector<std::string>& labels) {
  auto menu = std::make_unique<contextual_menu>("Bench", invalid_id, nullptr);
  menu->hide();
  for (const std::string& label : labels) menu->add_item(new button(label, invalid_id));
  return menu;
}

void open_and_draw(contextual_menu& menu) {
  tolvi_interface* root = tolvi_interface::instance();
  menu.update_layout();
  root->open_pop_up_at_pointer(&menu);
  glClear(GL_COLOR_BUFFER_BIT);
  root->draw();
  glFinish();
}

void close(contextual_menu& menu) {
  tolvi_interface* root = tolvi_interface::instance();
  root->close_menu();
  root->set_pop_up(nullptr);
  menu.hide();
  root->process_events();
}

std::vector<std::string> labels() {
  std::vector<std::string> out;
  out.reserve(entry_count);
  for (int i = 0; i < entry_count; ++i) out.push_back("Entry number " + std::to_string(i) + (i % 7 ? "" : " (wide)"));
  return out;
}

void report(benchmark::State& state) {
  state.counters["entries"] = entry_count;
  state.counters["frame_ms"] = 1000.0 / 60.0;
}

void BM_contextual_menu_500_entries_build_and_open(benchmark::State& state) {
  if (!ulra::tolvi::bench::prepare_frame(state)) return;
  const std::vector<std::string> texts = labels();
  for (auto _ : state) {
    std::unique_ptr<contextual_menu> menu = build_menu(texts);
    open_and_draw(*menu);
    state.PauseTiming();
    close(*menu);
    menu.reset();
    state.ResumeTiming();
  }
  report(state);
}
BENCHMARK(BM_contextual_menu_500_entries_build_and_open)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

void BM_contextual_menu_500_entries_reopen(benchmark::State& state) {
  if (!ulra::tolvi::bench::prepare_frame(state)) return;
  std::unique_ptr<contextual_menu> menu = build_menu(labels());
  open_and_draw(*menu);
  close(*menu);
  for (auto _ : state) {
    open_and_draw(*menu);
    state.PauseTiming();
    close(*menu);
    state.ResumeTiming();
  }
  report(state);
}
BENCHMARK(BM_contextual_menu_500_entries_reopen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

}  // namespace
