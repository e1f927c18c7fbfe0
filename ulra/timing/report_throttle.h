#pragma once
// The one throttle for reports that can repeat (a bad peer, a full disk, an
// overflowing queue): a report is filed at most once per period, and the
// calls it swallowed in between are counted so the next report can say how
// many there were.
//
// Usage:
//   static timing::report_throttle throttle;   // or a member, per object
//   if (auto due = throttle.due()) log << text << due.note();
//
// Thread safety: `due` may be called from any thread; of two threads racing
// for the same period only one gets the report. Time comes from the process's
// clock source, so tests move a `manual_clock` instead of sleeping.

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>

#include "ulra/timing/clock.h"

namespace ulra::timing {

// Appended to a throttled report: the same fault may have happened again
// since, unreported.
inline constexpr const char* repeat_note = "\n(Note: This issue may have been triggered several times.)";

class report_throttle {
 public:
  // What `due` answers: whether to file the report now, and how many calls
  // were suppressed since the last report that was filed.
  struct decision {
    bool file = false;
    std::uint64_t suppressed = 0;
    explicit operator bool() const noexcept { return file; }
    // The repeat note, for appending to the report's text.
    const char* note() const noexcept { return repeat_note; }
  };

  explicit report_throttle(std::int64_t period_ms = 5000) noexcept : period_ms_(period_ms) {}

  // The first call is always due; later ones when at least the period has
  // passed since the last report filed.
  decision due() noexcept {
    const std::int64_t now = get_time_ms();
    std::int64_t last = last_ms_.load(std::memory_order_acquire);
    if ((last == never || now - last >= period_ms_) &&
        last_ms_.compare_exchange_strong(last, now, std::memory_order_acq_rel)) {
      return {true, suppressed_.exchange(0, std::memory_order_acq_rel)};
    }
    suppressed_.fetch_add(1, std::memory_order_relaxed);
    return {};
  }

  // Forgets the last report, so the next call is due again (tests, or a
  // fault that has cleared and may start a new episode).
  void reset() noexcept {
    last_ms_.store(never, std::memory_order_release);
    suppressed_.store(0, std::memory_order_release);
  }

  std::int64_t period_ms() const noexcept { return period_ms_; }

 private:
  static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::min();
  const std::int64_t period_ms_;
  std::atomic<std::int64_t> last_ms_{never};
  std::atomic<std::uint64_t> suppressed_{0};
};

}  // namespace ulra::timing
