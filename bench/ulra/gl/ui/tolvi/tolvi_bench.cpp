// The toolkit's per-frame costs:
// - events dispatched through the root (`post_event`, then `process_events`
//   delivering them to the application's listener) against a plain
//   `std::function` call loop handing the same events to the same listener,
//   both timed alternately in the same process (rounds of a fixed number of
//   events; the side that goes first rotates every round) and printed as
//   min / median / max of the per-round ratios (goal: within 3x);
// - a full layout pass over a tree of 10,000 items (100 panels of 100 items
//   in one top-level widget): every panel lays out its children, then the
//   top-level widget lays out the panels;
// - the same layout followed by the root's draw of the tree into a hidden
//   1280 x 720 window with the default skin (button pictures and labels),
//   finished on the GPU (glFinish) each frame (goal: one 60 Hz frame,
//   16.7 ms, on llvmpipe); needs a display (scripts/with-display), and the
//   other cases run without one;
// - allocations per frame once the tree is built, counted by the global
//   operator new of this binary and reported as the counter
//   "allocs_per_frame" (goal: 0).
//
// What still differs between the two dispatch sides: the root takes each
// record into its queue (moved in, as items hand them over; the records are
// put back between rounds outside the timing), stamps the pointer state on
// it, checks per event the page-switch type, the invalid id, the maximise /
// restore kinds and whether it is an undoable record, and destroys the
// record after delivery. The plain loop only calls the listener on the
// caller's record. A record is about 320 bytes with five strings, two lists
// and two sub-event pointers: moving it in and destroying it is most of the
// root's cost. "copying_ratio_median" is the root given const records,
// which it copies (with the short names here a copy allocates nothing, so it
// costs about as much as a move; longer names or lists would allocate).
// "plain_queue_ratio_median" is the floor the record sets: the same records
// moved into a plain vector, handed to the listener and destroyed. Here a
// move measures slower than a copy: the sources are 1000 records in one
// array, and a move writes every one of them back (emptied strings and
// lists); an item moves a record from its own stack frame instead.
// "raised_ratio_*" compares the whole path as items use it: on both sides
// each record is built as a button raising it builds it (type, id, kind,
// name), then the root side posts it and processes the queue while the
// plain side calls the listener with it directly. Building the record is
// work an item does whichever way its events travel, so this ratio is the
// price of the queue in a real raise; the first ratio is that price against
// a loop that does nothing but call.

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bench_shared.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"

// --- allocation counting ---------------------------------------------------
//
// Every allocation of the process passes here; the benchmarks read the
// counter around the work they measure.

namespace {
std::atomic<std::uint64_t> g_allocations{0};

void* counted_allocate(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* counted_allocate_aligned(std::size_t size, std::align_val_t alignment) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (std::max<std::size_t>(size, 1) + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted_allocate(size); }
void* operator new[](std::size_t size) { return counted_allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t a) { return counted_allocate_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return counted_allocate_aligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace ulra::tolvi;
using clock_type = std::chrono::steady_clock;

std::uint64_t allocations() { return g_allocations.load(std::memory_order_relaxed); }

double seconds_of(const std::function<void()>& work) {
  const auto start = clock_type::now();
  work();
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

struct spread {
  double min = 0, median = 0, max = 0;
};

spread summarise(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

// Every repetition's median ratio, for the summary over repetitions that
// main prints at the end.
std::vector<double>& dispatch_ratios() {
  static std::vector<double> ratios;
  return ratios;
}

// --- the tree ----------------------------------------------------------------

// A button's face: the skin's button picture with the label over it.
class bench_item : public item {
 public:
  bench_item(const std::string& label, std::int32_t id) : item(label, id) {}
  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::button); }
  void on_draw(ivec2 origin, float opacity) override {
    tolvi_interface* root = tolvi_interface::instance();
    const program_kind found = root->get_bound_program_kind();
    const auto [known, picture] = root->get_skin().get_texture(skin_type_, skin_state::free);
    if (known && picture && picture->is_valid()) {
      root->bind_texture_program(picture);
      root->set_draw_color({1, 1, 1, 1}, colour_mode::ignore_colour, opacity, 1.0, false);
      picture->draw(static_cast<float>(origin.x), static_cast<float>(origin.y), static_cast<float>(size_.x),
                    static_cast<float>(size_.y));
    }
    root->draw_text(text_, static_cast<float>(origin.x + 4), static_cast<float>(origin.y + 12), displayed_label_,
                    opacity, font_);
    root->bind_program(found);
  }

 private:
  text_cache text_;
};

constexpr int k_window_width = 1280;
constexpr int k_window_height = 720;

constexpr int k_panels = 100;
constexpr int k_items_per_panel = 100;

// One top-level widget holding `k_panels` panels (grid direction) of
// `k_items_per_panel` fixed-size items; owned by the root.
struct bench_tree {
  widget* top = nullptr;
  std::vector<widget*> panels;

  bench_tree() {
    tolvi_interface* root = tolvi_interface::instance();
    top = new widget("bench tree", 1, true, true, false);
    top->lock_layout();
    std::int32_t id = 1000;
    for (int p = 0; p < k_panels; ++p) {
      auto* panel = new widget("panel " + std::to_string(p), 100 + p, true, true, false);
      panel->lock_layout();
      panel->set_layout_direction(2);  // grid
      panel->set_max_size(620, 2147483647);
      for (int i = 0; i < k_items_per_panel; ++i) {
        auto* it = new bench_item("item " + std::to_string(i), id++);
        it->set_auto_size(false);
        it->set_size(56, 16);
        panel->add_item(it);
      }
      panel->unlock_layout(false);
      top->add_item(panel);
      panels.push_back(panel);
    }
    top->unlock_layout(false);
    top->set_auto_size(false);
    top->set_size(k_window_width, k_window_height);
    root->add_container(top);
    layout();
  }
  ~bench_tree() { tolvi_interface::instance()->remove_container(top, true); }
  bench_tree(const bench_tree&) = delete;
  bench_tree& operator=(const bench_tree&) = delete;

  // The whole tree laid out once, as after a change that touches every
  // panel: the panels under the top-level widget's layout lock (so none of
  // them climbs back up), then the top-level widget once.
  void layout() {
    top->lock_layout();
    for (widget* panel : panels) panel->update_layout();
    top->unlock_layout(true);
  }

  std::size_t item_count() const {
    std::size_t n = 0;
    for (const widget* panel : panels) n += static_cast<std::size_t>(panel->get_item_count());
    return n;
  }
  // Items the last frame drew (the others lie outside the top-level
  // widget's view and are skipped).
  std::size_t drawn_count() const {
    const std::uint64_t frame = tolvi_interface::instance()->get_frame_counter();
    std::size_t n = 0;
    for (const widget* panel : panels)
      for (const item* it : panel->get_items()) n += it->get_last_drawn_frame() == frame ? 1 : 0;
    return n;
  }
};

// --- benchmarks --------------------------------------------------------------

void BM_layout_10000_items(benchmark::State& state) {
  bench_tree tree;
  tree.layout();  // settles sizes and strings once
  std::uint64_t allocs = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    const std::uint64_t before = allocations();
    tree.layout();
    allocs += allocations() - before;
    ++frames;
    benchmark::DoNotOptimize(tree.top->get_content_size());
  }
  state.counters["items"] = static_cast<double>(tree.item_count());
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_layout_10000_items)->Unit(benchmark::kMillisecond);

// The hidden window the draw runs into; null without a display or GL
// context (the draw benchmark then reports an error and the others run).
ulra::gl::gl_window* g_window = nullptr;
std::string g_skin_folder;

void BM_layout_and_draw_10000_items(benchmark::State& state) {
  if (!g_window) {
    state.SkipWithError("no GL context (run under scripts/with-display)");
    return;
  }
  tolvi_interface* root = tolvi_interface::instance();
  root->set_skin_folder(g_skin_folder);
  bench_tree tree;
  root->resize(k_window_width, k_window_height);
  glViewport(0, 0, k_window_width, k_window_height);
  auto frame = [&] {
    tree.layout();
    glClear(GL_COLOR_BUFFER_BIT);
    root->draw();
    glFinish();
  };
  // Text runs, pictures and vertex buffers are made by the first frames.
  for (int i = 0; i < 3; ++i) frame();
  std::uint64_t allocs = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    const std::uint64_t before = allocations();
    frame();
    allocs += allocations() - before;
    ++frames;
  }
  state.counters["items"] = static_cast<double>(tree.item_count());
  state.counters["items_drawn"] = static_cast<double>(tree.drawn_count());
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_layout_and_draw_10000_items)->Unit(benchmark::kMillisecond);

// The application's listener: what it reads of every event, kept so the
// compiler cannot drop the work.
std::uint64_t g_listener_sum = 0;
void listener(const event& e) {
  g_listener_sum += static_cast<std::uint64_t>(e.id) + static_cast<std::uint64_t>(e.event_type) +
                    static_cast<std::uint64_t>(e.i_value) + e.event_name.size();
}

void BM_event_dispatch_vs_function_loop(benchmark::State& state) {
  constexpr int k_events = 1000;
  constexpr int k_rounds = 15;
  tolvi_interface* root = tolvi_interface::instance();
  std::function<void(const event&)> callback = listener;
  // Events as buttons raise them: an activation with the item's label.
  std::vector<event> events;
  for (int i = 0; i < k_events; ++i) {
    event e(static_cast<std::int32_t>(item_type::button), 1000 + i, i);
    e.set_kind(event_kind::activated);
    e.event_name = "item " + std::to_string(i % 100);
    events.push_back(std::move(e));
  }
  root->set_event_callback(callback);
  // The root takes the records as items hand them over (moved in); they are
  // put back from `events` between rounds, outside the timing.
  std::vector<event> posted = events;
  auto through_root = [&] {
    for (event& e : posted) root->post_event(std::move(e));
    root->process_events();
  };
  auto refill = [&] {
    for (std::size_t i = 0; i < events.size(); ++i) posted[i] = events[i];
  };
  // For comparison, the root given const records, which it copies.
  auto through_root_copying = [&] {
    for (const event& e : events) root->post_event(e);
    root->process_events();
  };
  auto plain_loop = [&] {
    for (const event& e : events) callback(e);
  };
  // Both sides build each record as a button raising it does.
  std::vector<std::string> names;
  for (int i = 0; i < k_events; ++i) names.push_back("item " + std::to_string(i % 100));
  auto raised = [&](int i) {
    event e(static_cast<std::int32_t>(item_type::button), 1000 + i, i);
    e.set_kind(event_kind::activated);
    e.event_name = names[static_cast<std::size_t>(i)];
    return e;
  };
  auto raised_through_root = [&] {
    for (int i = 0; i < k_events; ++i) root->post_event(raised(i));
    root->process_events();
  };
  auto raised_plain = [&] {
    for (int i = 0; i < k_events; ++i) callback(raised(i));
  };
  // The floor the record itself sets: the same records moved into a plain
  // vector, handed to the listener and destroyed, with none of the root's
  // checks.
  std::vector<event> plain_queue_storage;
  plain_queue_storage.reserve(events.size());
  auto plain_queue = [&] {
    for (event& e : posted) plain_queue_storage.push_back(std::move(e));
    for (const event& e : plain_queue_storage) callback(e);
    plain_queue_storage.clear();
  };
  through_root();  // the queue reaches its working size
  refill();
  std::uint64_t allocs = 0;
  std::uint64_t root_rounds = 0;
  std::vector<double> ratios;
  std::vector<double> copying_ratios;
  std::vector<double> queue_ratios;
  std::vector<double> root_seconds;
  std::vector<double> raised_ratios;
  for (auto _ : state) {
    raised_ratios.clear();
    ratios.clear();
    copying_ratios.clear();
    queue_ratios.clear();
    root_seconds.clear();
    for (int round = 0; round < k_rounds; ++round) {
      double root_time = 0, loop_time = 0, copying_time = 0, queue_time = 0;
      double raised_root_time = 0, raised_plain_time = 0;
      auto root_side = [&] {
        const std::uint64_t before = allocations();
        root_time = seconds_of(through_root);
        allocs += allocations() - before;
      };
      if (round % 2 == 0) {
        root_side();
        loop_time = seconds_of(plain_loop);
        copying_time = seconds_of(through_root_copying);
        refill();
        queue_time = seconds_of(plain_queue);
        raised_root_time = seconds_of(raised_through_root);
        raised_plain_time = seconds_of(raised_plain);
      } else {
        raised_plain_time = seconds_of(raised_plain);
        raised_root_time = seconds_of(raised_through_root);
        queue_time = seconds_of(plain_queue);
        refill();
        copying_time = seconds_of(through_root_copying);
        loop_time = seconds_of(plain_loop);
        root_side();
      }
      refill();
      ++root_rounds;
      ratios.push_back(root_time / loop_time);
      copying_ratios.push_back(copying_time / loop_time);
      queue_ratios.push_back(queue_time / loop_time);
      root_seconds.push_back(root_time);
      raised_ratios.push_back(raised_root_time / raised_plain_time);
    }
  }
  root->set_event_callback(nullptr);
  const spread s = summarise(ratios);
  dispatch_ratios().push_back(s.median);
  state.counters["ratio_min"] = s.min;
  state.counters["ratio_median"] = s.median;
  state.counters["ratio_max"] = s.max;
  state.counters["copying_ratio_median"] = summarise(copying_ratios).median;
  state.counters["plain_queue_ratio_median"] = summarise(queue_ratios).median;
  const spread raised_spread = summarise(raised_ratios);
  state.counters["raised_ratio_min"] = raised_spread.min;
  state.counters["raised_ratio_median"] = raised_spread.median;
  state.counters["raised_ratio_max"] = raised_spread.max;
  state.counters["root_events_per_s"] = static_cast<double>(k_events) / summarise(root_seconds).median;
  state.counters["allocs_per_1000_events"] =
      root_rounds ? static_cast<double>(allocs) / static_cast<double>(root_rounds) : 0.0;
  benchmark::DoNotOptimize(g_listener_sum);
}
BENCHMARK(BM_event_dispatch_vs_function_loop)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

namespace ulra::tolvi::bench {
std::uint64_t allocations() { return ::allocations(); }
ulra::gl::gl_window* window() { return g_window; }
const std::string& skin_folder() { return g_skin_folder; }

bool prepare_frame(benchmark::State& state) {
  if (!window()) {
    state.SkipWithError("no GL context (run under scripts/with-display)");
    return false;
  }
  tolvi_interface* root = tolvi_interface::instance();
  root->set_skin_folder(skin_folder());
  root->resize(frame_width, frame_height);
  glViewport(0, 0, frame_width, frame_height);
  return true;
}

void draw_frame(container* c) {
  c->update_layout();
  glClear(GL_COLOR_BUFFER_BIT);
  tolvi_interface::instance()->draw();
  glFinish();
}
}  // namespace ulra::tolvi::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The default skin, drawn into a folder of this run.
  char folder[] = "/tmp/bench_tolvi_skin_XXXXXX";
  if (mkdtemp(folder) && write_default_skin(folder).ok()) g_skin_folder = folder;
  else std::fprintf(stderr, "bench_gl_ui_tolvi: could not write the default skin; drawing without pictures\n");
  g_window = new ulra::gl::gl_window("bench_gl_ui_tolvi", 0, 0, k_window_width, k_window_height,
                                     ulra::gl::window_style_popup, false);
  if (g_window->is_created()) g_window->create_context(false, 0, true);
  if (!g_window->is_created() || !g_window->get_context().get_render_context()) {
    std::fprintf(stderr, "bench_gl_ui_tolvi: no GL context (run it under scripts/with-display); no draw\n");
    delete g_window;
    g_window = nullptr;
  }
  benchmark::RunSpecifiedBenchmarks();
  const spread s = summarise(dispatch_ratios());
  if (!dispatch_ratios().empty())
    std::printf("event dispatch through the root / plain std::function loop, median ratio of each repetition: "
                "min %.2f / median %.2f / max %.2f over %zu repetitions\n",
                s.min, s.median, s.max, dispatch_ratios().size());
  benchmark::Shutdown();
  // The root's pictures and programs go while the context is current.
  tolvi_interface::destroy();
  if (ulra::gl::tex_manager::exists()) ulra::gl::tex_manager::instance()->collect();
  delete g_window;
  if (!g_skin_folder.empty()) std::filesystem::remove_all(g_skin_folder);
  return 0;
}
