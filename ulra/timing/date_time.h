#pragma once
// A calendar stamp of local wall-clock time down to the millisecond.
//
// Every log record carries one, and so do dated file names and reports, the
// build date of the version information, file times shown by the file browser
// and the entries of the zip writer. Fields are stored as given and never
// validated; out-of-range values are formatted and converted as they are.
//
// Persistent forms (kept stable: stored files and peers read them); the
// stream operators make a stamp a plain value of the tag format's element
// writer and readers (ulra/xml_utils.h):
// - stream form: the eight fields "year month day_of_week day hour minute
//   second milliseconds" as signed decimals separated by single spaces,
//   e.g. "2025 7 4 10 13 5 9 250"; callers wrap it in their own element;
// - JSON: an object with the integer members "year", "month", "day_of_week",
//   "day", "hour", "minute", "second", "milliseconds".

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>

#include "ulra/jsonable.h"

namespace ulra::timing {

class date_time : public ulra::jsonable {
 public:
  // 0001-01-01 00:00:00.000, day of week 0.
  date_time() = default;
  date_time(std::int16_t year, std::int16_t month, std::int16_t day) noexcept : year_(year), month_(month), day_(day) {}
  date_time(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t day_of_week, std::int16_t hour,
            std::int16_t minute, std::int16_t second, std::int16_t milliseconds) noexcept
      : year_(year),
        month_(month),
        day_(day),
        day_of_week_(day_of_week),
        hour_(hour),
        minute_(minute),
        second_(second),
        milliseconds_(milliseconds) {}
  ~date_time() override = default;
  date_time(const date_time&) = default;
  date_time& operator=(const date_time&) = default;
  date_time(date_time&&) = default;
  date_time& operator=(date_time&&) = default;

  // The current local time (localtime_r on the clock source's wall clock),
  // day of week included (0 = Sunday).
  static date_time now();
  // A Julian day number plus the time of day as a fraction; day of week 0.
  static date_time from_julian_day(double julian_day);
  // A Windows file time (100 ns units since 1601-01-01 00:00 UTC) in local
  // time.
  static date_time from_file_time(std::uint64_t file_time);
  // The element under `key` of a JSON object; the default stamp when the key
  // is missing (silently) or cannot be read (reported).
  static date_time from_json_key(const std::string& key, const nlohmann::json& object);
  // One process-wide default-constructed stamp: the value that stands for
  // "no date".
  static const date_time& default_stamp();

  // --- JSON form ---
  // Reads the eight members of a JSON object. A missing member becomes 0
  // silently; a member of another type, or a value that is not an object,
  // becomes 0 and is reported through the assertion helper. Never throws.
  void from_json(const nlohmann::json& value) override;
  void to_json(nlohmann::json& value) const override;

  // --- stream form ---
  void write(std::ostream& out) const;
  // Eight integers in the order of `write`. A number that cannot be parsed
  // leaves the stream failed and the remaining fields unchanged.
  void read(std::istream& in);

  // --- comparison ---
  // All eight numeric fields, day of week and milliseconds included;
  // separators are ignored.
  friend bool operator==(const date_time& a, const date_time& b) noexcept;
  friend bool operator!=(const date_time& a, const date_time& b) noexcept { return !(a == b); }
  // Chronological, by `julian_day`.
  friend bool operator<(const date_time& a, const date_time& b) noexcept { return a.julian_day() < b.julian_day(); }
  // Not earlier and not equal: stamps that differ only in the day of week
  // are each "greater" than the other.
  friend bool operator>(const date_time& a, const date_time& b) noexcept { return !(a < b) && !(a == b); }

  // --- calendar ---
  // Julian Day Number of the date (midnight gives the whole number) plus the
  // time of day as a fraction of a day.
  double julian_day() const noexcept;
  double julian_milliseconds() const noexcept { return julian_day() * 24.0 * 60.0 * 60.0 * 1000.0; }
  date_time next_day() const { return from_julian_day(julian_day() + 1.0); }
  date_time previous_day() const { return from_julian_day(julian_day() - 1.0); }
  // Whole days since January 1 of the same year (January 1 gives 0).
  int day_of_year() const noexcept;
  bool is_leap_year() const noexcept;
  // The hour as shown on a 12-hour clock (0 gives 12, 13..23 give 1..11), or
  // unchanged with `is_24h`.
  int get_hour_12(bool is_24h) const noexcept;
  // "Jan".."Dec"; any other month gives "The Ides of March".
  std::string month_name() const;
  // "Mon".."Sun" for 1..7. A negative `day` takes the stamp's own day of
  // week; 0 (Sunday or not set) or above 7 computes the weekday from the date.
  std::string weekday_name(int day = -1) const;

  // --- text forms ---
  std::string format_date() const;           // 2025/07/10
  std::string format_time() const;           // 13:05:09
  std::string format_date_time_12h() const;  // 2025/07/10 01:05 PM
  std::string format_long_date() const;      // 10 Jul 2025

  // --- fields ---
  std::int16_t year() const noexcept { return year_; }
  std::int16_t month() const noexcept { return month_; }
  std::int16_t day() const noexcept { return day_; }
  std::int16_t day_of_week() const noexcept { return day_of_week_; }
  std::int16_t hour() const noexcept { return hour_; }
  std::int16_t minute() const noexcept { return minute_; }
  std::int16_t second() const noexcept { return second_; }
  std::int16_t milliseconds() const noexcept { return milliseconds_; }
  const std::string& date_separator() const noexcept { return date_separator_; }
  const std::string& time_separator() const noexcept { return time_separator_; }

  void set_year(std::int16_t v) noexcept { year_ = v; }
  void set_month(std::int16_t v) noexcept { month_ = v; }
  void set_day(std::int16_t v) noexcept { day_ = v; }
  void set_day_of_week(std::int16_t v) noexcept { day_of_week_ = v; }
  void set_hour(std::int16_t v) noexcept { hour_ = v; }
  void set_minute(std::int16_t v) noexcept { minute_ = v; }
  void set_second(std::int16_t v) noexcept { second_ = v; }
  void set_milliseconds(std::int16_t v) noexcept { milliseconds_ = v; }
  void set_date_separator(std::string s) { date_separator_ = std::move(s); }
  void set_time_separator(std::string s) { time_separator_ = std::move(s); }

 private:
  std::int16_t year_ = 1;
  std::int16_t month_ = 1;
  std::int16_t day_ = 1;
  std::int16_t day_of_week_ = 0;
  std::int16_t hour_ = 0;
  std::int16_t minute_ = 0;
  std::int16_t second_ = 0;
  std::int16_t milliseconds_ = 0;
  std::string date_separator_ = "/";
  std::string time_separator_ = ":";
};

// The stream form, so a stamp can be written and read like a number.
std::ostream& operator<<(std::ostream& out, const date_time& stamp);
std::istream& operator>>(std::istream& in, date_time& stamp);

// The current local time as a Windows file time, converted field by field
// without a time-zone shift (compared with file times by the file browser).
std::uint64_t now_as_file_time();

// A Windows file time of a Unix time (seconds and nanoseconds since
// 1970-01-01 UTC), e.g. a file's modification time; 0 before 1601.
std::uint64_t file_time_from_unix(std::int64_t seconds, std::int64_t nanoseconds = 0) noexcept;

}  // namespace ulra::timing
