#include "ulra/timing/date_time.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "support/report_capture.h"
#include "ulra/timing/clock.h"

namespace ulra::timing {
namespace {

using ulra::test::report_capture;

// Runs the test in a fixed time zone (POSIX TZ text), then restores the
// process's zone.
class time_zone_guard {
 public:
  explicit time_zone_guard(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~time_zone_guard() {
    if (previous_)
      setenv("TZ", previous_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

constexpr std::int64_t ns_per_s = 1'000'000'000;

// 2025-07-10 13:05:09 UTC, a Thursday.
constexpr std::int64_t july_10_2025_unix = 1'752'152'709;

date_time stamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int dow = 0) {
  return date_time(static_cast<std::int16_t>(y), static_cast<std::int16_t>(mo), static_cast<std::int16_t>(d),
                   static_cast<std::int16_t>(dow), static_cast<std::int16_t>(h), static_cast<std::int16_t>(mi),
                   static_cast<std::int16_t>(s), static_cast<std::int16_t>(ms));
}

TEST(date_time_values, default_stamp_is_year_one_with_standard_separators) {
  const date_time d;
  EXPECT_EQ(d.format_date(), "1/01/01");
  EXPECT_EQ(d.format_time(), "00:00:00");
  EXPECT_EQ(d.julian_day(), 1721426.0);
  EXPECT_EQ(d.date_separator(), "/");
  EXPECT_EQ(d.time_separator(), ":");
  EXPECT_TRUE(date_time::default_stamp() == d);
  EXPECT_EQ(&date_time::default_stamp(), &date_time::default_stamp());
  EXPECT_EQ(date_time(2025, 7, 10).format_date(), "2025/07/10");
}

TEST(date_time_values, equality_covers_every_field_and_ordering_is_by_julian_day) {
  const date_time a = stamp(2025, 7, 10, 13, 5, 9, 250, 4);
  date_time b = a;
  b.set_date_separator("-");
  EXPECT_TRUE(a == b);  // separators are ignored
  b.set_milliseconds(251);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_FALSE(a > b);

  // Differing only in the day of week: not equal, neither earlier, and each
  // "greater" than the other.
  const date_time c = stamp(2025, 7, 10, 13, 5, 9, 250, 0);
  EXPECT_TRUE(a != c);
  EXPECT_FALSE(a < c);
  EXPECT_FALSE(c < a);
  EXPECT_TRUE(a > c);
  EXPECT_TRUE(c > a);
}

TEST(date_time_calendar, julian_day_and_back) {
  EXPECT_EQ(stamp(2000, 1, 1).julian_day(), 2451545.0);
  EXPECT_EQ(stamp(2000, 1, 1, 12).julian_day(), 2451545.5);
  EXPECT_TRUE(date_time::from_julian_day(2451545.5) == stamp(2000, 1, 1, 12));
  EXPECT_DOUBLE_EQ(stamp(2000, 1, 1, 12).julian_milliseconds(), 2451545.5 * 86'400'000.0);

  // Every millisecond of these stamps survives the trip through the day number.
  for (const date_time& d :
       {stamp(1, 1, 1), stamp(1601, 1, 1), stamp(1970, 1, 1, 0, 0, 0, 1), stamp(2024, 2, 29, 23, 59, 59, 999),
        stamp(2025, 7, 10, 13, 5, 9, 250), stamp(2099, 12, 31, 12, 0, 0, 500), stamp(-100, 3, 1, 6, 30, 15, 7)}) {
    EXPECT_TRUE(date_time::from_julian_day(d.julian_day()) == d) << d;
  }
}

TEST(date_time_calendar, next_and_previous_day_keep_the_time_of_day) {
  EXPECT_TRUE(stamp(2024, 2, 28).next_day() == stamp(2024, 2, 29));
  EXPECT_TRUE(stamp(2023, 2, 28).next_day() == stamp(2023, 3, 1));
  EXPECT_TRUE(stamp(2023, 12, 31, 23, 59, 59, 999).next_day() == stamp(2024, 1, 1, 23, 59, 59, 999));
  EXPECT_TRUE(stamp(2024, 3, 1, 8, 15).previous_day() == stamp(2024, 2, 29, 8, 15));
  // The day of week is not carried over: calculated stamps hold 0.
  EXPECT_EQ(stamp(2025, 7, 10, 0, 0, 0, 0, 4).next_day().day_of_week(), 0);
}

TEST(date_time_calendar, day_of_year_leap_years_and_12_hour_clock) {
  EXPECT_EQ(stamp(2025, 1, 1, 23).day_of_year(), 0);
  EXPECT_EQ(stamp(2024, 12, 31).day_of_year(), 365);
  EXPECT_EQ(stamp(2023, 12, 31, 23, 59, 59, 999).day_of_year(), 364);
  EXPECT_EQ(stamp(2024, 3, 1).day_of_year(), 60);

  struct leap_row {
    int year;
    bool leap;
  };
  for (auto [year, leap] : {leap_row{2000, true}, leap_row{1900, false}, leap_row{2024, true}, leap_row{2023, false}})
    EXPECT_EQ(stamp(year, 1, 1).is_leap_year(), leap) << year;

  struct hour_row {
    int hour, h12;
  };
  for (auto [hour, h12] : {hour_row{0, 12}, hour_row{1, 1}, hour_row{12, 12}, hour_row{13, 1}, hour_row{23, 11}}) {
    EXPECT_EQ(stamp(2025, 1, 1, hour).get_hour_12(false), h12) << hour;
    EXPECT_EQ(stamp(2025, 1, 1, hour).get_hour_12(true), hour);
  }
}

TEST(date_time_names, month_and_weekday_names) {
  EXPECT_EQ(stamp(2025, 1, 1).month_name(), "Jan");
  EXPECT_EQ(stamp(2025, 12, 1).month_name(), "Dec");
  EXPECT_EQ(stamp(2025, 13, 1).month_name(), "The Ides of March");
  EXPECT_EQ(stamp(2025, 0, 1).month_name(), "The Ides of March");

  EXPECT_EQ(stamp(2000, 1, 1).weekday_name(-1), "Sat");                // calculated stamp: computed
  EXPECT_EQ(stamp(2000, 1, 1, 18).weekday_name(), "Sat");              // afternoon: same day
  EXPECT_EQ(stamp(2025, 7, 13, 9, 0, 0, 0, 0).weekday_name(), "Sun");  // a Sunday read from the clock
  EXPECT_EQ(stamp(2025, 7, 10, 0, 0, 0, 0, 4).weekday_name(), "Thu");
  EXPECT_EQ(stamp(2025, 7, 10).weekday_name(1), "Mon");  // an explicit day number wins
  EXPECT_EQ(stamp(2025, 7, 10).weekday_name(8), "Thu");  // out of range: computed
}

TEST(date_time_text, fixed_text_forms) {
  date_time d = stamp(2025, 7, 10, 13, 5, 9, 250, 4);
  EXPECT_EQ(d.format_date(), "2025/07/10");
  EXPECT_EQ(d.format_time(), "13:05:09");
  EXPECT_EQ(d.format_long_date(), "10 Jul 2025");
  EXPECT_EQ(d.format_date_time_12h(), "2025/07/10 01:05 PM");
  d.set_time_separator("-");
  d.set_date_separator(".");
  EXPECT_EQ(stamp(1, 1, 1, 9, 5, 3).format_time(), "09:05:03");
  date_time nine = stamp(2025, 1, 2, 9, 5, 3);
  nine.set_time_separator("-");
  EXPECT_EQ(nine.format_time(), "09-05-03");
  EXPECT_EQ(d.format_date(), "2025.07.10");
  EXPECT_EQ(stamp(-44, 3, 15).format_date(), "-44/03/15");

  struct row {
    int hour, minute;
    const char* text;
  };
  for (auto [hour, minute, text] : {row{0, 30, "2025/07/10 00:30 AM"}, row{12, 30, "2025/07/10 12:30 AM"},
                                    row{13, 5, "2025/07/10 01:05 PM"}, row{23, 59, "2025/07/10 11:59 PM"}}) {
    EXPECT_EQ(stamp(2025, 7, 10, hour, minute).format_date_time_12h(), text);
  }
}

TEST(date_time_stream, writes_eight_numbers_and_reads_them_back) {
  const date_time d = stamp(2025, 7, 10, 13, 5, 9, 250, 4);
  std::ostringstream out;
  out << d;
  EXPECT_EQ(out.str(), "2025 7 4 10 13 5 9 250");

  date_time back;
  back.set_date_separator("-");
  std::istringstream in(out.str());
  in >> back;
  EXPECT_FALSE(in.fail());
  EXPECT_TRUE(back == d);
  EXPECT_EQ(back.date_separator(), "-");  // separators keep their values
}

TEST(date_time_stream, unparsable_number_stops_reading_and_keeps_later_fields) {
  date_time d = stamp(1999, 12, 31, 23, 59, 58, 7, 5);
  std::istringstream in("2025 7 x 10 13 5 9 250");
  in >> d;
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(d.year(), 2025);
  EXPECT_EQ(d.month(), 7);
  EXPECT_EQ(d.day(), 31);
  EXPECT_EQ(d.hour(), 23);
  EXPECT_EQ(d.milliseconds(), 7);
}

TEST(date_time_json, round_trip_and_member_names) {
  const date_time d = stamp(2025, 7, 10, 13, 5, 9, 250, 4);
  nlohmann::json j;
  d.to_json(j);
  EXPECT_EQ(j, nlohmann::json::parse(R"({"year":2025,"month":7,"day_of_week":4,"day":10,"hour":13,)"
                                     R"("minute":5,"second":9,"milliseconds":250})"));
  date_time back;
  back.from_json(j);
  EXPECT_TRUE(back == d);

  nlohmann::json holder = {{"build_date", j}};
  EXPECT_TRUE(date_time::from_json_key("build_date", holder) == d);
}

TEST(date_time_json, lenient_member_types_and_silent_missing_members) {
  report_capture capture;
  date_time d = stamp(2025, 7, 10, 13, 5, 9, 250, 4);
  d.from_json(nlohmann::json::parse(
      R"({"year":2025.9,"month":true,"day_of_week":65537,"day":4294967306,"hour":-1,"minute":59})"));
  EXPECT_EQ(d.year(), 2025);      // truncated
  EXPECT_EQ(d.month(), 1);        // boolean
  EXPECT_EQ(d.day_of_week(), 1);  // low 16 bits
  EXPECT_EQ(d.day(), 10);         // low 16 bits of an unsigned
  EXPECT_EQ(d.hour(), -1);
  EXPECT_EQ(d.second(), 0);        // missing
  EXPECT_EQ(d.milliseconds(), 0);  // missing
  EXPECT_TRUE(capture.asserts().empty());
}

TEST(date_time_json, wrong_types_read_as_zero_and_are_reported) {
  report_capture capture;
  date_time d = stamp(2025, 7, 10, 13, 5, 9, 250, 4);
  d.from_json(nlohmann::json::parse(R"({"year":2025,"hour":"13","minute":[5]})"));
  EXPECT_EQ(d.year(), 2025);
  EXPECT_EQ(d.hour(), 0);
  EXPECT_EQ(d.minute(), 0);
  ASSERT_EQ(capture.asserts().size(), 2u);
  EXPECT_EQ(capture.asserts()[0].expression, "false");
  EXPECT_EQ(capture.asserts()[0].message,
            "Exception caught while getting value for key 'hour' "
            "[json.exception.type_error.302] type must be number, but is string");
  EXPECT_EQ(capture.asserts()[1].message,
            "Exception caught while getting value for key 'minute' "
            "[json.exception.type_error.302] type must be number, but is array");

  // Not an object: every member is reported and reads as 0.
  capture.clear();
  d.from_json(nlohmann::json("2025-07-10"));
  EXPECT_EQ(capture.asserts().size(), 8u);
  EXPECT_TRUE(d == stamp(0, 0, 0));
}

TEST(date_time_json, from_json_key_falls_back_to_the_default_stamp) {
  report_capture capture;
  EXPECT_TRUE(date_time::from_json_key("build_date", nlohmann::json::object()) == date_time());
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_TRUE(date_time::from_json_key("build_date", nlohmann::json::array()) == date_time());
  ASSERT_EQ(capture.asserts().size(), 1u);
  EXPECT_EQ(capture.asserts()[0].message.rfind("Exception caught while getting value for key 'build_date' ", 0), 0u);
}

TEST(date_time_clock, now_is_local_time_of_the_wall_clock) {
  manual_clock clock(0, july_10_2025_unix * ns_per_s + 250'999'999);
  scoped_clock_source use(clock);
  {
    time_zone_guard utc("UTC0");
    EXPECT_TRUE(date_time::now() == stamp(2025, 7, 10, 13, 5, 9, 250, 4));
    EXPECT_EQ(date_time::now().format_time(), "13:05:09");
  }
  {
    time_zone_guard east("XYZ-11");  // UTC+11: already Friday
    EXPECT_TRUE(date_time::now() == stamp(2025, 7, 11, 0, 5, 9, 250, 5));
  }
  {
    time_zone_guard utc("UTC0");
    clock.set_wall_ns(-1);  // one nanosecond before 1970
    EXPECT_TRUE(date_time::now() == stamp(1969, 12, 31, 23, 59, 59, 999, 3));
  }
}

TEST(date_time_clock, file_times_convert_to_and_from_local_stamps) {
  time_zone_guard utc("UTC0");
  constexpr std::uint64_t y2000 = 125'911'584'000'000'000;  // 2000-01-01 00:00 UTC
  EXPECT_EQ(file_time_from_unix(946'684'800), y2000);
  EXPECT_EQ(file_time_from_unix(0, 1'500), 116'444'736'000'000'015u);
  EXPECT_EQ(file_time_from_unix(-11'644'473'601), 0u);
  EXPECT_TRUE(date_time::from_file_time(y2000 + 5'000'000) == stamp(2000, 1, 1, 0, 0, 0, 500, 6));
  EXPECT_TRUE(date_time::from_file_time(~std::uint64_t{0}) == date_time());

  manual_clock clock(0, july_10_2025_unix * ns_per_s + 250'000'000);
  scoped_clock_source use(clock);
  EXPECT_EQ(now_as_file_time(), file_time_from_unix(july_10_2025_unix, 250'000'000));
  {
    // Field by field, without a zone shift: local 00:05:09 becomes that file time.
    time_zone_guard east("XYZ-11");
    EXPECT_EQ(now_as_file_time(), file_time_from_unix(july_10_2025_unix + 11 * 3600, 250'000'000));
  }
}

TEST(date_time_clock, now_on_the_system_clock_matches_the_c_library) {
  // Read the same clock the stamp reads: time() may come from a coarse clock
  // that lags a tick behind, so a second can turn between them.
  const auto wall_seconds = [] {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
  };
  const ::time_t before = wall_seconds();
  const date_time d = date_time::now();
  const ::time_t after = wall_seconds();
  struct tm local {};
  localtime_r(&before, &local);
  if (before == after) {
    EXPECT_EQ(d.year(), local.tm_year + 1900);
    EXPECT_EQ(d.day(), local.tm_mday);
    EXPECT_EQ(d.second(), local.tm_sec);
    EXPECT_EQ(d.day_of_week(), local.tm_wday);
  }
  EXPECT_GE(d.milliseconds(), 0);
  EXPECT_LE(d.milliseconds(), 999);
}

}  // namespace
}  // namespace ulra::timing
