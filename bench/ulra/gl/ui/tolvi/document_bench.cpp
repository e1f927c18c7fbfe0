// The document widget over a 1 MB Markdown document (sections of headings,
// paragraphs, bullet and numbered lists, strong text and links) in a hidden
// 1280 x 720 window with the default skin: one iteration parses and lays the
// whole document out and draws the first frame, finished on the GPU (goal:
// under 100 ms; the 16.7 ms frame of 60 Hz for scale), and the same without
// the draw. Building the widget
// and destroying it afterwards are not timed. Needs a display
// (scripts/with-display).

#include <benchmark/benchmark.h>

#include <string>

#include "bench_shared.h"
#include "ulra/gl/ui/tolvi/document_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace {

using namespace ulra::tolvi;

std::string make_document(std::size_t bytes) {
  std::string text;
  int section = 0;
  while (text.size() < bytes) {
    ++section;
    text += "# Chapter " + std::to_string(section) + "\n\n";
    for (int part = 1; part <= 4; ++part) {
      text += "## Part " + std::to_string(part) + " of chapter " + std::to_string(section) + "\n\n";
      text += "The operator sets the **output** of each screen before the show and checks the "
              "[mapping](mapping.md) of every projector against the test card.\n\n";
      text += "### Steps\n\n";
      for (int i = 1; i <= 4; ++i) text += std::to_string(i) + ". Open the panel and choose screen " + std::to_string(i) + "\n";
      text += "\n- Left wall\n- Right wall\n- Floor\n\n";
      text += "Cues run in order; a cue that waits for its trigger keeps the previous look on every output until the "
              "trigger arrives, so the audience never sees a black frame.\n\n";
    }
  }
  return text;
}

const std::string& document_text() {
  static const std::string text = make_document(1u << 20);
  return text;
}

// The part of the figure below that is parsing and layout alone.
void BM_document_1mb_layout_only(benchmark::State& state) {
  if (!bench::prepare_frame(state)) return;
  const std::string& text = document_text();
  for (auto _ : state) {
    state.PauseTiming();
    auto* doc = new document_widget("Help", 1, true, false, true);
    doc->set_size(bench::frame_width - 20, bench::frame_height - 20);
    state.ResumeTiming();
    doc->load_markdown_text(text, "docs");
    state.PauseTiming();
    delete doc;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_document_1mb_layout_only)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_document_1mb_layout_and_first_draw(benchmark::State& state) {
  if (!bench::prepare_frame(state)) return;
  const std::string& text = document_text();
  for (auto _ : state) {
    state.PauseTiming();
    auto* doc = new document_widget("Help", 1, true, false, true);
    tolvi_interface::instance()->add_container(doc);
    doc->set_position(10, 10);
    doc->set_size(bench::frame_width - 20, bench::frame_height - 20);
    state.ResumeTiming();
    doc->load_markdown_text(text, "docs");
    bench::draw_frame(doc);
    state.PauseTiming();
    state.counters["items"] = static_cast<double>(doc->get_content_panel()->get_item_count());
    tolvi_interface::instance()->remove_container(doc, true);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_document_1mb_layout_and_first_draw)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

}  // namespace
