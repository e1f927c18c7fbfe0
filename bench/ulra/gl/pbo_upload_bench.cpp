// 1920 x 1080 RGBA frames per second: uploads through the pixel-buffer ring
// (synchronously on the GL thread, and with the upload thread) against plain
// synchronous glTexSubImage2D from client memory, and read-back synchronous
// against the two-buffer read-back ring. Run under an X server
// (scripts/with-display); the ratios are printed at the end, with the
// producer's per-frame stall (first frame, mean, p99, worst of the rest) as a
// share of the plain upload's frame time.
//
// On Mesa llvmpipe the ring cannot win: a software driver has no copy engine,
// so the buffer-sourced glTexSubImage2D is one more CPU copy (and a slower one
// than the client-memory path), and the asynchronous hand-off is synchronous
// by design (the producer returns once the upload thread is done), adding two
// thread wake-ups per frame. The ring pays off where a GPU reads the buffer by
// DMA while the producer fills the next one.

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ulra/gl/gl_buffers.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/texture_pbo.h"

namespace {

constexpr int k_width = 1920, k_height = 1080;
constexpr std::size_t k_frame_bytes = std::size_t{k_width} * k_height * 4;

ulra::gl::gl_window* g_window = nullptr;

std::vector<unsigned char>& frame() {
  static std::vector<unsigned char> f = [] {
    std::vector<unsigned char> v(k_frame_bytes);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<unsigned char>(i * 31);
    return v;
  }();
  return f;
}

void BM_upload_sync_tex_sub_image(benchmark::State& state) {
  ulra::gl::texture_rectangle target(true);
  target.put_data(k_width, k_height, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  // The producer writes each frame into memory first, as it writes into the
  // ring's buffer on the asynchronous path.
  std::vector<unsigned char> staging(k_frame_bytes);
  for (auto _ : state) {
    std::memcpy(staging.data(), frame().data(), k_frame_bytes);
    glBindTexture(GL_TEXTURE_RECTANGLE, target.get_id());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, k_width, k_height, GL_RGBA, GL_UNSIGNED_BYTE, staging.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_frame_bytes));
}

// Per-frame stall of the producer: the time it is blocked in the ring's calls
// (waiting for a buffer, handing the upload off, taking the ready texture),
// not the time it spends writing its own frame.
struct stall_stats {
  std::vector<double> ms;
  void report(benchmark::State& state) const {
    if (ms.empty()) return;
    state.counters["stall_first_ms"] = ms.front();
    std::vector<double> rest(ms.begin() + 1, ms.end());
    if (rest.empty()) return;
    std::sort(rest.begin(), rest.end());
    double sum = 0;
    for (double v : rest) sum += v;
    state.counters["stall_mean_ms"] = sum / static_cast<double>(rest.size());
    state.counters["stall_p99_ms"] = rest[std::min(rest.size() - 1, rest.size() * 99 / 100)];
    state.counters["stall_worst_ms"] = rest.back();
  }
};

double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The producer's view: wait for the next buffer, write the frame, hand the
// upload to the upload thread; the render thread then takes the ready
// texture (waiting on its fence on the GPU side).
void BM_upload_async_pbo_ring(benchmark::State& state) {
  ulra::gl::pbo ring;
  ring.set_async(true);
  ring.init(k_width, k_height, static_cast<std::int32_t>(k_frame_bytes), GL_RGBA8);
  ring.get_write_buffer();
  stall_stats stalls;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    void* memory = ring.wait_write_buffer();
    double stall = elapsed_ms(start);
    if (memory) std::memcpy(memory, frame().data(), k_frame_bytes);
    start = std::chrono::steady_clock::now();
    ring.put_data(k_width, k_height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    ring.get_ready_texture();
    glFinish();
    stalls.ms.push_back(stall + elapsed_ms(start));
  }
  stalls.report(state);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_frame_bytes));
}

// The same ring driven synchronously on the GL thread: what the driver's
// buffer-sourced upload costs without the hand-off to the upload thread.
void BM_upload_sync_pbo_ring(benchmark::State& state) {
  ulra::gl::pbo ring;
  ring.init(k_width, k_height, static_cast<std::int32_t>(k_frame_bytes), GL_RGBA8);
  stall_stats stalls;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    void* memory = ring.get_write_buffer();
    double stall = elapsed_ms(start);
    if (memory) std::memcpy(memory, frame().data(), k_frame_bytes);
    start = std::chrono::steady_clock::now();
    ring.release_write_buffer();
    ring.put_data(k_width, k_height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    ring.set_fence();
    ring.get_texture();
    glFinish();
    stalls.ms.push_back(stall + elapsed_ms(start));
  }
  stalls.report(state);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_frame_bytes));
}

void BM_readback_sync(benchmark::State& state) {
  ulra::gl::texture_rectangle source(true);
  source.put_data(k_width, k_height, frame().data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, source.get_id(), 0);
  std::vector<unsigned char> out(k_frame_bytes);
  for (auto _ : state) ulra::gl::read_pixels(0, 0, k_width, k_height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  state.SetItemsProcessed(state.iterations());
}

void BM_readback_pbo_ring(benchmark::State& state) {
  ulra::gl::texture_rectangle source(true);
  source.put_data(k_width, k_height, frame().data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, source.get_id(), 0);
  auto ring = ulra::gl::gl_pbo::create_shared(static_cast<std::int32_t>(k_frame_bytes), GL_STREAM_READ,
                                              GL_PIXEL_PACK_BUFFER, nullptr);
  std::vector<unsigned char> out(k_frame_bytes);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (auto _ : state) {
    ring->bind();
    glReadPixels(0, 0, k_width, k_height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ring->unbind();
    ring->next();
    ring->bind();
    if (void* mapped = ring->map(GL_READ_ONLY)) std::memcpy(out.data(), mapped, k_frame_bytes);
    ring->unmap();
    ring->unbind();
  }
  ring.reset();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_upload_sync_tex_sub_image)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_upload_sync_pbo_ring)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_upload_async_pbo_ring)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_readback_sync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_readback_pbo_ring)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's real time per iteration for the ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        counters_[run.run_name.function_name] = run.counters;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  // The producer's stall per frame, against a reference benchmark's frame time.
  void print_stalls(const std::string& name, const std::string& reference) const {
    auto c = counters_.find(name);
    auto r = seconds_.find(reference);
    if (c == counters_.end() || r == seconds_.end() || !c->second.count("stall_mean_ms")) return;
    const double ref_ms = r->second * 1000.0;
    auto ratio = [&](const char* key) { return c->second.at(key).value / ref_ms; };
    std::printf("%s stall per frame / %s frame time: first %.2f, mean %.2f, p99 %.2f, worst after the first %.2f\n",
                name.c_str(), reference.c_str(), ratio("stall_first_ms"), ratio("stall_mean_ms"), ratio("stall_p99_ms"),
                ratio("stall_worst_ms"));
  }
  void print_ratio(const char* label, const std::string& fast, const std::string& slow) const {
    auto a = seconds_.find(fast), b = seconds_.find(slow);
    if (a == seconds_.end() || b == seconds_.end()) return;
    std::printf("%s: %.1f fps vs %.1f fps, ratio %.2f\n", label, 1.0 / a->second, 1.0 / b->second,
                b->second / a->second);
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, benchmark::UserCounters> counters_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_window = new ulra::gl::gl_window("bench_gl", 0, 0, 64, 64, ulra::gl::window_style_popup, false);
  g_window->create_context(false, 0, true);
  if (!g_window->get_context().get_render_context()) {
    std::fprintf(stderr, "bench_gl: no GL context (run it under scripts/with-display)\n");
    return 1;
  }
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("upload, async PBO ring vs sync glTexSubImage2D", "BM_upload_async_pbo_ring",
                       "BM_upload_sync_tex_sub_image");
  reporter.print_ratio("upload, sync PBO ring vs sync glTexSubImage2D", "BM_upload_sync_pbo_ring",
                       "BM_upload_sync_tex_sub_image");
  reporter.print_ratio("upload, async PBO ring vs sync PBO ring (the hand-off)", "BM_upload_async_pbo_ring",
                       "BM_upload_sync_pbo_ring");
  reporter.print_stalls("BM_upload_sync_pbo_ring", "BM_upload_sync_tex_sub_image");
  reporter.print_stalls("BM_upload_async_pbo_ring", "BM_upload_sync_tex_sub_image");
  reporter.print_ratio("read-back, PBO ring vs sync glReadPixels", "BM_readback_pbo_ring", "BM_readback_sync");
  ulra::gl::tex_manager::destroy();
  delete g_window;
  return 0;
}
