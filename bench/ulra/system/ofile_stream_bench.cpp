// Buffered output file stream: write throughput against fio with the same
// block size, direct I/O and one write in flight.
//
// Two cases, the stream's own block sizes:
// - "encoder": 1920x1080 RGB frames (6220800 bytes, not a sector multiple)
//   gathered into the 50 MiB write buffer, so the file is written in 50 MiB
//   direct blocks; fio writes the same 50 MiB blocks (--bs=52428800).
// - "frames": 1920x1080 RGBA frames (8294400 bytes, a sector multiple) written
//   straight through with `write` (one staging copy each); fio writes blocks
//   of 8294400 bytes.
// fio runs with --rw=write --direct=1 --ioengine=psync (one write in flight)
// --fallocate=none --end_fsync=1, so both write a fresh file without reserved
// space and end with an fsync. Passes alternate in one run, ours first on even
// passes and fio first on odd ones, and each pass's ratio is taken against the
// fio pass next to it, so the disk's drift cancels out. The figures are the
// minimum, median and maximum of those ratios (our bytes per second over
// fio's; above 1: the stream is faster). Goal: median >= 0.9.
//
// What still differs: the stream copies every byte once (into its gathering
// buffer, or into the staging buffer for a direct frame) while fio writes from
// one buffer it never fills; our time runs from `open` to the end of `close`
// (flush, fsync, close, writer thread joined), fio's is its own job runtime
// without process start-up; fio's buffer content is its default pattern, ours
// a frame pattern.
//
// ULRA_BENCH_FILE_MB sets the bytes written per pass (default 2048); the file
// lives in ULRA_BENCH_DIR (default /tmp, which must be a disk file system:
// tmpfs refuses O_DIRECT) and is deleted after each pass.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ulra/system/ofile_stream.h"
#include "bench/bench_support.h"

namespace {

using ulra::system::ofile_stream;
constexpr std::uint64_t MiB = 1 << 20;
constexpr std::uint64_t encoder_buffer = 0x3200000;  // 50 MiB

std::uint64_t total_bytes() {
  const char* v = std::getenv("ULRA_BENCH_FILE_MB");
  return (v ? std::strtoull(v, nullptr, 10) : 2048) * MiB;
}

std::filesystem::path bench_path() {
  const char* dir = std::getenv("ULRA_BENCH_DIR");
  return std::filesystem::path(dir ? dir : "/tmp") / ("kaveli_ofile_bench_" + std::to_string(::getpid()) + ".bin");
}

// One pass through the stream: frames of `frame` bytes until `bytes` are
// written; returns bytes per second.
double stream_pass(std::uint64_t frame, std::uint64_t buffer, std::uint64_t bytes, const char* memory) {
  const auto path = bench_path();
  const auto t0 = std::chrono::steady_clock::now();
  ofile_stream out;
  out.open(path.string(), ofile_stream::mode_out | ofile_stream::mode_binary, ofile_stream::flag_no_buffering);
  out.set_buffer_size(buffer);
  std::uint64_t written = 0;
  for (; written + frame <= bytes; written += frame) out.write(memory, frame);
  out.close();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::filesystem::remove(path);
  return static_cast<double>(written) / seconds;
}

// One fio pass of `bytes` in blocks of `block`; returns fio's write bytes per
// second, 0 when fio failed.
double fio_pass(std::uint64_t block, std::uint64_t bytes) {
  const auto path = bench_path();
  const std::string output = ulra::bench::run_program(
      {"fio", "--name=w", "--rw=write", "--direct=1", "--ioengine=psync", "--fallocate=none", "--end_fsync=1",
       "--bs=" + std::to_string(block), "--size=" + std::to_string(bytes / block * block),
       "--filename=" + path.string(), "--output-format=json"});
  std::filesystem::remove(path);
  const std::size_t write = output.find("\"write\" : {");
  const std::size_t bw = write == std::string::npos ? write : output.find("\"bw_bytes\"", write);
  if (bw == std::string::npos) return 0.0;
  return std::strtod(output.c_str() + output.find(':', bw) + 1, nullptr);
}

void alternate(benchmark::State& state, const char* name, std::uint64_t frame, std::uint64_t buffer, std::uint64_t fio_block) {
  const std::uint64_t bytes = total_bytes();
  std::vector<char> memory(frame);
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<char>(i * 31);
  std::vector<double> ratios, ours_all;
  int pass = 0;
  for (auto _ : state) {
    const bool fio_first = pass++ % 2 == 1;
    double fio = fio_first ? fio_pass(fio_block, bytes) : 0;
    const double ours = stream_pass(frame, buffer, bytes, memory.data());
    if (!fio_first) fio = fio_pass(fio_block, bytes);
    if (fio <= 0) {
      state.SkipWithError("fio failed (is it installed, and is the folder on a disk file system?)");
      return;
    }
    ratios.push_back(ours / fio);
    ours_all.push_back(ours);
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(ours_all.begin(), ours_all.end());
  const auto median = [](const std::vector<double>& v) {
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_med"] = median(ratios);
  state.counters["ratio_max"] = ratios.back();
  // The folder's reporter prints this as the stream's throughput.
  state.counters["bytes_per_second"] = median(ours_all);
  std::printf("%s: ratio to fio min %.3f median %.3f max %.3f over %zu pairs\n", name, ratios.front(),
              median(ratios), ratios.back(), ratios.size());
}

void BM_ofile_stream_encoder_vs_fio(benchmark::State& state) {
  alternate(state, "encoder (50 MiB blocks)", 1920 * 1080 * 3, encoder_buffer, encoder_buffer);
}

void BM_ofile_stream_frames_vs_fio(benchmark::State& state) {
  alternate(state, "frames (8294400-byte blocks)", 1920 * 1080 * 4, 0, 1920 * 1080 * 4);
}

BENCHMARK(BM_ofile_stream_encoder_vs_fio)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ofile_stream_frames_vs_fio)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The folder's benchmark binary has its main in file_stream_bench.cpp.
