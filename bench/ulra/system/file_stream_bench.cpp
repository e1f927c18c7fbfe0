// Threaded file reading: the stream against plain reader threads doing the
// same requests in the same process.
//
// A frame reader hands the stream one 64 MiB frame at a time, which its four
// reader threads read as four 16 MiB requests, and waits for the frame. The
// reference does exactly that with four plain threads kept across frames,
// released and collected by a std::barrier, each doing one pread of its
// 16 MiB per frame on a file descriptor opened the same way (O_DIRECT for the
// disk case, buffered for the cached case). Passes alternate, ours first on
// even passes and the reference first on odd ones, and each pass's ratio is
// taken against the reference pass next to it, so the disk's drift (several
// times within seconds on a shared machine) cancels out. The figures are the
// minimum, median and maximum of the pairs' ratios (above 1: the stream is
// faster).
//
// What still differs: the stream checks its arguments, hands the frame to its
// threads through its own queue and semaphores and keeps its position; the
// reference has none of that. Both read into the same aligned memory.
//
// ULRA_BENCH_FILE_MB sets the file size (default 2048); the file lives in
// ULRA_BENCH_DIR (default /tmp, which must be a disk file system: tmpfs
// refuses O_DIRECT) and is deleted afterwards.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ulra/system/ifile_stream.h"

namespace {

using stream_t = ulra::system::ifile_stream;
constexpr std::uint64_t MiB = 1 << 20;
constexpr std::uint64_t frame_bytes = 64 * MiB;
constexpr int frame_chunks = static_cast<int>(frame_bytes / stream_t::chunk_size);
constexpr std::uint64_t cached_bytes = 512 * MiB;

std::uint64_t file_mb() {
  const char* v = std::getenv("ULRA_BENCH_FILE_MB");
  return v ? std::strtoull(v, nullptr, 10) : 2048;
}

struct bench_file {
  bench_file() {
    const char* dir = std::getenv("ULRA_BENCH_DIR");
    path = std::filesystem::path(dir ? dir : "/tmp") / ("kaveli_bench_" + std::to_string(::getpid()) + ".bin");
    std::vector<std::uint64_t> block(MiB / 8);
    std::mt19937_64 random(7);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (std::uint64_t i = 0; fd >= 0 && i < file_mb(); ++i) {
      for (auto& w : block) w = random();
      if (::write(fd, block.data(), MiB) != static_cast<ssize_t>(MiB)) break;
    }
    // A direct read of a range with dirty pages first writes them back; without
    // this the first timed pass would measure the write-back of the new file.
    if (fd >= 0) {
      ::fdatasync(fd);
      ::close(fd);
    }
  }
  ~bench_file() { std::filesystem::remove(path); }
  std::filesystem::path path;
};

bench_file& the_file() {
  static bench_file f;
  return f;
}

struct ratios {
  std::vector<double> values;
  void fill(benchmark::State& state) const {
    if (values.empty()) return;
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    state.counters["ratio_min"] = v.front();
    state.counters["ratio_med"] = median;
    state.counters["ratio_max"] = v.back();
  }
};

// The reference: one pass over `bytes` frame by frame with plain threads.
double plain_threads_pass(int fd, char* memory, std::uint64_t bytes) {
  std::barrier sync(frame_chunks + 1);
  std::uint64_t frame_offset = 0;
  bool stop = false;
  std::vector<std::thread> threads;
  for (int i = 0; i < frame_chunks; ++i)
    threads.emplace_back([&, i] {
      for (;;) {
        sync.arrive_and_wait();  // frame given
        if (stop) return;
        const std::uint64_t first = static_cast<std::uint64_t>(i) * stream_t::chunk_size;
        benchmark::DoNotOptimize(
            ::pread(fd, memory + first, stream_t::chunk_size, static_cast<off_t>(frame_offset + first)));
        sync.arrive_and_wait();  // frame read
      }
    });
  const auto t0 = std::chrono::steady_clock::now();
  for (frame_offset = 0; frame_offset + frame_bytes <= bytes; frame_offset += frame_bytes) {
    sync.arrive_and_wait();
    sync.arrive_and_wait();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  stop = true;
  sync.arrive_and_wait();
  for (auto& t : threads) t.join();
  return seconds;
}

// Ours: the same pass through the stream.
double stream_pass(stream_t& s, char* memory, std::uint64_t bytes) {
  const auto t0 = std::chrono::steady_clock::now();
  for (std::uint64_t offset = 0; offset + frame_bytes <= bytes; offset += frame_bytes) {
    s.seekg(offset);
    s.read_file(memory, frame_bytes);
    s.wait_async();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

char* frame_memory() {
  char* memory = static_cast<char*>(std::aligned_alloc(4096, frame_bytes));
  std::memset(memory, 0, frame_bytes);  // a codec reuses its frame memory: keep page faults out of the figure
  return memory;
}

// Times the stream's passes, each paired with a reference pass run right
// before or after it (alternating), and records the pairs' ratios.
void alternate_passes(benchmark::State& state, stream_t& s, int fd, char* memory, std::uint64_t bytes) {
  ratios r;
  int pass = 0;
  for (auto _ : state) {
    const bool reference_first = pass++ % 2 == 1;
    double reference = reference_first ? plain_threads_pass(fd, memory, bytes) : 0;
    const double ours = stream_pass(s, memory, bytes);
    if (!reference_first) reference = plain_threads_pass(fd, memory, bytes);
    state.SetIterationTime(ours);
    r.values.push_back(reference / ours);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  r.fill(state);
}

// From the disk: direct reads on both sides.
void BM_file_stream_direct_vs_plain_threads(benchmark::State& state) {
  const auto& path = the_file().path;
  const std::uint64_t bytes = file_mb() * MiB / frame_bytes * frame_bytes;
  char* memory = frame_memory();
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (fd < 0) {
    std::free(memory);
    state.SkipWithError("the file system refused O_DIRECT");
    return;
  }
  stream_t s;  // one stream for all passes: the readers are kept, as for a clip played frame after frame
  s.open(path.string(), stream_t::mode_in | stream_t::mode_threaded,
         stream_t::flag_overlapped | stream_t::flag_no_buffering);
  alternate_passes(state, s, fd, memory, bytes);
  const bool direct = s.is_direct();
  ::close(fd);
  std::free(memory);
  if (!direct) state.SkipWithError("the stream fell back to buffered reads: the comparison is void");
}
BENCHMARK(BM_file_stream_direct_vs_plain_threads)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// From the page cache: the stream's own cost per frame (hand-off to its
// reader threads, waking them, waiting for them) without the disk.
void BM_file_stream_cached_vs_plain_threads(benchmark::State& state) {
  const auto& path = the_file().path;
  const std::uint64_t bytes = std::min(cached_bytes, file_mb() * MiB) / frame_bytes * frame_bytes;
  char* memory = frame_memory();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  plain_threads_pass(fd, memory, bytes);  // brings the part into the page cache
  stream_t s;
  s.open(path.string(), stream_t::mode_in | stream_t::mode_threaded, stream_t::flag_overlapped);
  alternate_passes(state, s, fd, memory, bytes);
  ::close(fd);
  std::free(memory);
}
BENCHMARK(BM_file_stream_cached_vs_plain_threads)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

// Prints the ratios after the runs.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (r.counters.count("ratio_med") && r.benchmark_name().find("plain_threads") != std::string::npos)
        std::printf("%s: %.0f MB/s; ratio to plain threads min %.2f, median %.2f, max %.2f (above 1: faster)\n",
                    r.benchmark_name().c_str(), r.counters.at("bytes_per_second") / 1e6,
                    double(r.counters.at("ratio_min")), double(r.counters.at("ratio_med")),
                    double(r.counters.at("ratio_max")));
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
