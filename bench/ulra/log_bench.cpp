// Log throughput: records per second from 1, 4 and 16 threads, end to end
// (from the first call until every record is in the file), against spdlog's
// asynchronous logger writing the same line format to a file.
//
// Each iteration times both loggers on the same work: create the logger, log
// the records from the threads, shut it down (which drains it to disk). The
// reported time and items_per_second are the log manager's;
// "spdlog_items_per_second" is spdlog's and "ratio_to_spdlog" the log
// manager's rate divided by spdlog's (above 1: faster).

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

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
const std::string message = "benchmark record with a payload of moderate length 0123456789";

ulra::log_settings quiet() { return ulra::log_settings{30, false}; }

// Runs `per_thread(thread index)` on `threads` threads that start together;
// returns the seconds from the start to the end of `finish`.
template <class Setup, class PerThread, class Finish>
double timed_run(int threads, Setup setup, PerThread per_thread, Finish finish) {
  const auto start = clock_type::now();
  setup();
  std::barrier sync(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      sync.arrive_and_wait();
      per_thread(t);
    });
  for (auto& th : pool) th.join();
  finish();
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

void log_throughput_vs_spdlog(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const int per_thread = total_records / threads;
  const int records = per_thread * threads;

  std::string pattern = (fs::temp_directory_path() / "ulra_log_bench_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  const fs::path folder = pattern;
  ulra::log_manager::log_folder_ = folder.string();
  ulra::log_manager::set_settings_source(&quiet);

  double ulra_seconds = 0, spdlog_seconds = 0;
  for (auto _ : state) {
    std::unique_ptr<ulra::log_manager> log;
    const double u = timed_run(
        threads, [&] { log = std::make_unique<ulra::log_manager>("log.txt", 500, 1000); },
        [&](int) {
          for (int i = 0; i < per_thread; ++i)
            log->log(message, ulra::log_level_info, "bench", ulra::timing::date_time::now(), std::string());
        },
        [&] { log->shutdown(); });
    log.reset();

    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<spdlog::async_logger> logger;
    const double s = timed_run(
        threads,
        [&] {
          pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
          auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((folder / "spdlog.txt").string(), true);
          logger = std::make_shared<spdlog::async_logger>("global.bench", sink, pool,
                                                          spdlog::async_overflow_policy::block);
          // The log manager's line: date - time - host - [module] - LEVEL : text
          logger->set_pattern("%Y/%m/%d - %H:%M:%S - localhost - [%n] - INFO : %v");
        },
        [&](int) {
          for (int i = 0; i < per_thread; ++i) logger->info(message);
        },
        [&] {
          logger.reset();
          pool.reset();  // joins the worker after it has written the queue
        });

    state.SetIterationTime(u);
    ulra_seconds += u;
    spdlog_seconds += s;
    for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
  }
  fs::remove_all(folder);

  const double n = static_cast<double>(state.iterations()) * records;
  state.SetItemsProcessed(static_cast<std::int64_t>(n));
  state.counters["spdlog_items_per_second"] = n / spdlog_seconds;
  state.counters["ratio_to_spdlog"] = spdlog_seconds / ulra_seconds;
}
BENCHMARK(log_throughput_vs_spdlog)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
