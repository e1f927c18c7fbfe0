#pragma once
// Shared fixture of the log tests: a private logs folder, a manual clock
// (wall and monotonic time move only when the test says so) and log managers
// of the test's own, separate from the process-wide one.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_folder.h"
#include "support/wait.h"
#include "ulra/log_manager.h"
#include "ulra/timing/clock.h"

namespace ulra::test {

// Nanoseconds since the epoch of a local calendar time.
inline std::int64_t local_wall_ns(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1'000'000'000;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class log_fixture : public ::testing::Test {
 protected:
  static log_settings quiet_settings() { return log_settings{30, false}; }

  static constexpr std::int32_t long_period_ms = 3'600'000;  // the writer waits; tests flush by hand

  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    saved_folder_ = log_manager::log_folder_;
    log_manager::log_folder_ = folder_.string();
    saved_settings_ = log_manager::set_settings_source(&quiet_settings);
    saved_host_ = log_manager::set_host_name_source(nullptr);
  }

  void TearDown() override {
    log_manager::log_folder_ = saved_folder_;
    log_manager::set_host_name_source(saved_host_);
    log_manager::set_settings_source(saved_settings_);
  }

  std::unique_ptr<log_manager> make(std::uint32_t cap = 500, std::int32_t period_ms = long_period_ms) {
    auto m = std::make_unique<log_manager>("log.txt", cap, period_ms);
    wait_for_first_pass(*m);
    return m;
  }

  // Bounded: the writer's first pass runs right after its start.
  static void wait_for_first_pass(const log_manager& m) {
    wait_until([&] { return m.writer_passes() > 0; }, std::chrono::seconds(5));
    ASSERT_GT(m.writer_passes(), 0u);
  }

  // One clock for all log tests, never destroyed: the process-wide log
  // manager's writer may still be reading the clock source it fetched just
  // before a test restores the previous one.
  static timing::manual_clock& shared_clock() {
    static auto* clock = new timing::manual_clock();
    return *clock;
  }
  static timing::manual_clock& reset_clock() {
    // 2025-07-10 09:03:07 local time; the monotonic clock 60 days after
    // start-up, past the point where a 32-bit millisecond count wraps.
    shared_clock().set_monotonic_ms(60 * 86'400'000LL);
    shared_clock().set_wall_ns(local_wall_ns(2025, 7, 10, 9, 3, 7));
    return shared_clock();
  }

  timing::manual_clock& clock_ = reset_clock();
  timing::scoped_clock_source clock_scope_{clock_};
  temp_folder temp_{"ulra_log_test_"};
  std::filesystem::path folder_;
  std::string saved_folder_;
  log_manager::settings_source saved_settings_ = nullptr;
  log_manager::host_name_source saved_host_ = nullptr;
};

}  // namespace ulra::test
