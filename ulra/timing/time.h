#pragma once
// The system-wide time value, the process-wide default frame rate and the
// standard frame rates. Chief header of ulra/timing: also brings in the
// clocks and the date stamp.
//
// A `time` is microseconds (a double) tied to a frame rate in thousandths of
// a frame per second. A rate below 500 (no whole frame per second; 0 or less
// by convention) means "the process-wide default rate". Frames and timecode
// count W whole frames per second, W = rate / 1000 rounded half up (29970
// counts 30: non-drop counting), each frame lasting exactly 1/W second.
// Comparisons use whole microseconds (truncated toward zero) and ignore the
// rate. Values whose microseconds are not finite or lie beyond the signed
// 64-bit range saturate in the integer readings (NaN reads as 0).
//
// The tag-format form of a value is in ulra/timing_tags.h.

#include <cstdint>
#include <string>

#include "ulra/timing/clock.h"
#include "ulra/timing/date_time.h"

namespace ulra::timing {

// The process-wide default rate in thousandths of a frame per second: the
// stored rate, or 30000 when the stored rate is below 500. Lock-free; safe
// from any thread.
std::int64_t default_frame_rate() noexcept;

// Stores `rate` (0 when negative) with one atomic exchange and returns the
// value it replaces. The show engine calls it whenever the show's rate
// changes, so every value without a rate of its own follows the show.
std::int64_t set_default_frame_rate(std::int64_t rate) noexcept;

// Maps a measured frames-per-second figure to the nearest standard rate in
// thousandths (within 11.5 thousandths), or -1 when there is none. Callers
// fall back to `default_frame_rate` on -1.
std::int64_t to_standard_frame_rate(float fps) noexcept;

// The standard frame rates, in the order they are tried.
inline constexpr std::int64_t standard_frame_rates[] = {24000, 25000, 29970, 30000, 50000, 60000, 120000, 59940, 23976};

class time {
 public:
  explicit time(double usec = 0.0) noexcept : usec_(usec) {}
  // From timecode fields at the default rate (the value has no rate of its own).
  time(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::int64_t frames) noexcept;

  // Same as the four-field constructor, by name.
  static time from_timecode(std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
                            std::int64_t frames) noexcept {
    return time(hours, minutes, seconds, frames);
  }

  // --- setting ---
  void set_microseconds(double usec) noexcept { usec_ = usec; }
  void set_frame_rate(std::int64_t rate) noexcept { frame_rate_ = rate; }
  // h:m:s plus f frames at the value's effective rate at this moment.
  void set_hmsf(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::int64_t frames) noexcept;
  // Frame n at the effective rate; the rate is unchanged.
  void from_frames(std::int64_t frames) noexcept;
  void from_milliseconds(std::int64_t ms) noexcept { usec_ = static_cast<double>(ms) * 1000.0; }
  // A decimal timecode number HHMMSSFF (1020304 is 01:02:03:04).
  void from_timecode_number(std::int64_t number) noexcept;

  // --- reading ---
  double microseconds() const noexcept { return usec_; }
  // The stored rate (0 or less: none of its own).
  std::int64_t frame_rate() const noexcept { return frame_rate_; }
  // The rate the frame operations use.
  std::int64_t effective_frame_rate() const noexcept;
  // Whole frames per second at the effective rate; always at least 1.
  std::int64_t whole_frame_rate() const noexcept;

  // The frame containing the time (truncated toward zero, not rounded).
  std::int64_t to_frames() const noexcept;
  std::int64_t to_milliseconds() const noexcept;
  // Total hours (not wrapped at 24), then the parts within the hour, minute
  // and second.
  std::int64_t hours() const noexcept;
  std::int64_t minutes_part() const noexcept;
  std::int64_t seconds_part() const noexcept;
  std::int64_t frames_part() const noexcept;
  // Hundredths of a frame within the current frame.
  std::int64_t subframes_part() const noexcept;
  // HHMMSSFF as a decimal number (hours may exceed two digits).
  std::int64_t to_timecode_number() const noexcept;
  // "HH:MM:SS:FF", with a leading "-" for negative values, at the effective
  // rate.
  std::string to_timecode_string() const;
  // The same at `rate` thousandths per second, used as given: a rate below
  // 500 gives frames 00.
  std::string to_timecode_string(std::int64_t rate) const;
  bool is_zero() const noexcept { return usec_ == 0.0; }

  // --- comparison (whole microseconds; rates take no part) ---
  bool equals(const time& other) const noexcept;
  bool differs(const time& other) const noexcept { return !equals(other); }
  bool less(const time& other) const noexcept;
  bool less_equal(const time& other) const noexcept;
  bool greater(const time& other) const noexcept;
  bool greater_equal(const time& other) const noexcept;

  // --- arithmetic (the result keeps this value's rate) ---
  time plus(const time& other) const noexcept { return with_usec(usec_ + other.usec_); }
  time minus(const time& other) const noexcept { return with_usec(usec_ - other.usec_); }
  time& add(const time& other) noexcept {
    usec_ += other.usec_;
    return *this;
  }
  time& subtract(const time& other) noexcept {
    usec_ -= other.usec_;
    return *this;
  }

  friend bool operator==(const time& a, const time& b) noexcept { return a.equals(b); }
  friend bool operator!=(const time& a, const time& b) noexcept { return a.differs(b); }
  friend bool operator<(const time& a, const time& b) noexcept { return a.less(b); }
  friend bool operator<=(const time& a, const time& b) noexcept { return a.less_equal(b); }
  friend bool operator>(const time& a, const time& b) noexcept { return a.greater(b); }
  friend bool operator>=(const time& a, const time& b) noexcept { return a.greater_equal(b); }
  friend time operator+(const time& a, const time& b) noexcept { return a.plus(b); }
  friend time operator-(const time& a, const time& b) noexcept { return a.minus(b); }
  time& operator+=(const time& other) noexcept { return add(other); }
  time& operator-=(const time& other) noexcept { return subtract(other); }

 private:
  time with_usec(double usec) const noexcept {
    time t(usec);
    t.frame_rate_ = frame_rate_;
    return t;
  }

  double usec_ = 0.0;
  std::int64_t frame_rate_ = 0;
};

}  // namespace ulra::timing
