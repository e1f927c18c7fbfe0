// Log throughput against spdlog's asynchronous logger, like for like: records
// per second from 1, 4 and 16 threads, timed from the first record until the
// last one is in the file (the drain and the file's flush included), with
// the same queue depth and the same overflow policy on both sides, the same
// line, in the same binary.
//
// Every iteration runs both loggers once on the same work, alternating which
// goes first, so machine drift falls on both. Each side's logger is created
// before its clock starts. The counters:
//   ratio_min / ratio_median / ratio_max  per-iteration ratio of the log
//       manager's rate to spdlog's (above 1: the log manager is faster)
//   ulra_items_per_second / spdlog_items_per_second  medians
//   ulra_in_file / spdlog_in_file  share of the records that reached the
//       file (below 1 only under the drop policy)
//   in_file_ratio_median  the same ratio counting only records that reached
//       the file (differs from ratio_* only under the drop policy)
// The reported time is the log manager's median.
//
// What still differs is printed with the run's context
// ("log_vs_spdlog_differences").

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ulra/log_manager.h"
#include "ulra/timing/date_time.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int total_records = 200'000;
constexpr std::size_t queue_depth = 8192;  // spdlog's default
const std::string message = "benchmark record with a payload of moderate length 0123456789";

[[maybe_unused]] const bool context_added = [] {
  benchmark::AddCustomContext(
      "log_vs_spdlog_differences",
      "both: queue of 8192 records, one writer thread, line 'Y/m/d - H:M:S - localhost - [global.bench] - INFO : "
      "text'. Still different: (1) drop policy: spdlog 1.10 can only overrun the OLDEST queued record, the log "
      "manager leaves the NEWEST out and writes a line counting the loss; (2) the log manager's caller takes the "
      "local time (date_time::now, localtime_r per record) and rooted module, host name and sequence number, "
      "keeps the record in the log window's store and offers it to the network log; spdlog's caller takes a "
      "clock reading only and formats local time on its worker, once per second; (3) the log manager writes "
      "each batch to its temporary file and appends that to the log file (as its file format requires), spdlog "
      "fwrite()s into one FILE buffer; (4) the log manager's byte bound (64 MiB) never binds here.");
  return true;
}();

ulra::log_settings quiet() { return ulra::log_settings{30, false}; }

// Points the log manager, with quiet settings, at a new temporary folder and
// returns it; empty, with the benchmark skipped, when none could be made.
fs::path quiet_log_folder(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "ulra_log_bench_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    state.SkipWithError("cannot create a temporary folder");
    return {};
  }
  ulra::log_manager::log_folder_ = pattern;
  ulra::log_manager::set_settings_source(&quiet);
  return pattern;
}

struct outcome {
  double seconds = 0;
  std::uint64_t in_file = 0;
};

// Starts `threads` threads that wait at a barrier, releases them, and
// returns the seconds from the release to the end of `drain`.
template <class PerThread, class Drain>
double timed(int threads, PerThread per_thread, Drain drain) {
  std::barrier sync(threads + 1);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      sync.arrive_and_wait();
      per_thread();
    });
  sync.arrive_and_wait();
  const auto start = clock_type::now();
  for (auto& th : pool) th.join();
  drain();
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

outcome run_ulra(int threads, int per_thread, bool drop) {
  ulra::log_manager log("log.txt", 500, 1000);
  log.set_max_pending_records(queue_depth);
  log.set_overflow_policy(drop ? ulra::log_overflow_policy::drop : ulra::log_overflow_policy::block);
  outcome o;
  o.seconds = timed(
      threads,
      [&] {
        for (int i = 0; i < per_thread; ++i)
          log.log(message, ulra::log_level_info, "bench", ulra::timing::date_time::now(), std::string());
      },
      [&] { log.shutdown(); });
  o.in_file = static_cast<std::uint64_t>(threads) * per_thread - log.dropped_records();
  return o;
}

outcome run_spdlog(int threads, int per_thread, bool drop, const fs::path& file) {
  auto pool = std::make_shared<spdlog::details::thread_pool>(queue_depth, 1);
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), true);
  auto logger = std::make_shared<spdlog::async_logger>(
      "global.bench", sink, pool,
      drop ? spdlog::async_overflow_policy::overrun_oldest : spdlog::async_overflow_policy::block);
  logger->set_pattern("%Y/%m/%d - %H:%M:%S - localhost - [%n] - INFO : %v");
  sink.reset();
  outcome o;
  o.seconds = timed(
      threads,
      [&] {
        for (int i = 0; i < per_thread; ++i) logger->info(message);
      },
      [&] {
        logger->flush();  // queued behind every record: the file's buffer goes out last
        logger.reset();
        o.in_file = static_cast<std::uint64_t>(threads) * per_thread - pool->overrun_counter();
        pool.reset();  // drains the queue, then joins the worker
      });
  return o;
}

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void log_throughput_vs_spdlog(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const bool drop = state.range(1) != 0;
  const int per_thread = total_records / threads;
  const double records = static_cast<double>(per_thread) * threads;

  const fs::path folder = quiet_log_folder(state);
  if (folder.empty()) return;
  std::fflush(stdout);

  std::vector<double> ratios, in_file_ratios, ulra_rates, spdlog_rates, ulra_seconds;
  double ulra_in_file = 0, spdlog_in_file = 0;
  bool ulra_first = true;
  for (auto _ : state) {
    outcome u, s;
    if (ulra_first) {
      u = run_ulra(threads, per_thread, drop);
      s = run_spdlog(threads, per_thread, drop, folder / "spdlog.txt");
    } else {
      s = run_spdlog(threads, per_thread, drop, folder / "spdlog.txt");
      u = run_ulra(threads, per_thread, drop);
    }
    ulra_first = !ulra_first;
    state.SetIterationTime(u.seconds);
    ulra_seconds.push_back(u.seconds);
    ratios.push_back(s.seconds / u.seconds);
    in_file_ratios.push_back((static_cast<double>(u.in_file) / u.seconds) / (static_cast<double>(s.in_file) / s.seconds));
    ulra_rates.push_back(records / u.seconds);
    spdlog_rates.push_back(records / s.seconds);
    ulra_in_file += static_cast<double>(u.in_file) / records;
    spdlog_in_file += static_cast<double>(s.in_file) / records;
    for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
  }
  fs::remove_all(folder);

  const double n = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(n * records));
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = median_of(ratios);
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["in_file_ratio_median"] = median_of(in_file_ratios);
  state.counters["ulra_items_per_second"] = median_of(ulra_rates);
  state.counters["spdlog_items_per_second"] = median_of(spdlog_rates);
  state.counters["ulra_in_file"] = ulra_in_file / n;
  state.counters["spdlog_in_file"] = spdlog_in_file / n;
  state.SetLabel(drop ? "drop (spdlog: overrun oldest; ours: leave newest out)" : "block");
}
BENCHMARK(log_throughput_vs_spdlog)
    ->ArgNames({"threads", "drop"})
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// How long `shutdown` takes while 16 threads log flat out against the
// default bounds (100,000 records, 64 MiB, drop): the final pass writes at
// most one bound's worth, so the answer stays short however long the flood
// has run.
void log_shutdown_under_flood(benchmark::State& state) {
  const fs::path folder = quiet_log_folder(state);
  if (folder.empty()) return;
  std::vector<double> pending_at_shutdown;
  for (auto _ : state) {
    ulra::log_manager log("log.txt", 500, 1000);
    std::atomic<bool> go{true};
    std::vector<std::thread> pool;
    for (int t = 0; t < 16; ++t)
      pool.emplace_back([&] {
        while (go.load(std::memory_order_relaxed))
          log.log(message, ulra::log_level_info, "bench", ulra::timing::date_time::now(), std::string());
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(state.range(0))));
    pending_at_shutdown.push_back(static_cast<double>(log.pending_records()));
    const auto start = clock_type::now();
    log.shutdown();
    state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
    go = false;
    for (auto& th : pool) th.join();
    for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
  }
  fs::remove_all(folder);
  state.counters["pending_at_shutdown"] = median_of(pending_at_shutdown);
}
BENCHMARK(log_shutdown_under_flood)
    ->ArgName("flood_ms")
    ->Arg(500)
    ->Arg(3000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
