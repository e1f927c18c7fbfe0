#include "ulra/timing/date_time.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>

#include "ulra/assert.h"
#include "ulra/timing/clock.h"

namespace ulra::timing {

namespace {

constexpr double ms_per_day = 86'400'000.0;
// Seconds from 1601-01-01 (the file-time epoch) to 1970-01-01.
constexpr std::int64_t file_time_epoch_offset_s = 11'644'473'600;
constexpr std::int64_t file_time_units_per_s = 10'000'000;
// Julian Day Number of 1601-01-01.
constexpr std::int64_t file_time_epoch_jdn = 2'305'814;

std::int16_t to_field(std::int64_t v) noexcept {
  return static_cast<std::int16_t>(v);
}

// Floor division for the negative Unix times of stamps before 1970.
std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Fliegel-Van Flandern: the Julian Day Number of a Gregorian date. Every
// division truncates toward zero.
std::int64_t julian_day_number(std::int64_t year, std::int64_t month, std::int64_t day) noexcept {
  const std::int64_t a = (month - 14) / 12;
  return day - 32075 + 1461 * (year + 4800 + a) / 4 + 367 * (month - 2 - 12 * a) / 12 -
         3 * ((year + 4900 + a) / 100) / 4;
}

// The local calendar fields of one second, kept per thread: every log record
// stamps the current time, and the C library's conversion takes a
// process-wide lock, so many threads logging in the same second would queue
// on it. A change of the TZ variable (followed by tzset, as a time-zone switch
// does) starts afresh.
struct local_second {
  std::int64_t second = std::numeric_limits<std::int64_t>::min();
  bool has_tz = false;
  std::string tz;
  struct tm local {};
};

bool local_fields(std::int64_t unix_seconds, struct tm& local) {
  thread_local local_second cache;
  const char* tz = std::getenv("TZ");
  const bool same_zone = (tz != nullptr) == cache.has_tz && (tz == nullptr || cache.tz == tz);
  if (unix_seconds != cache.second || !same_zone) {
    const time_t t = static_cast<time_t>(unix_seconds);
    if (localtime_r(&t, &cache.local) == nullptr) {
      cache.second = std::numeric_limits<std::int64_t>::min();
      return false;
    }
    cache.second = unix_seconds;
    cache.has_tz = tz != nullptr;
    cache.tz = tz ? tz : "";
  }
  local = cache.local;
  return true;
}

date_time from_local(std::int64_t unix_seconds, std::int64_t milliseconds) {
  struct tm local {};
  if (!local_fields(unix_seconds, local)) return date_time();
  return date_time(to_field(local.tm_year + 1900), to_field(local.tm_mon + 1), to_field(local.tm_mday),
                   to_field(local.tm_wday), to_field(local.tm_hour), to_field(local.tm_min),
                   to_field(std::min(local.tm_sec, 59)),  // a leap second shows as :59
                   to_field(milliseconds));
}

void append_padded(std::string& out, int value) {
  if (value < 10) out += '0';
  out += std::to_string(value);
}

void report_json_error(const std::string& key, const std::exception& e) {
  const std::string message = "Exception caught while getting value for key '" + key + "' " + e.what();
  ULRA_ASSERT_MSG(false, message.c_str());
}

// One integer member: booleans read as 0/1, integers keep their low 16 bits,
// floating values are truncated first. Missing: 0, silently.
std::int16_t read_member(const nlohmann::json& object, const char* key) {
  try {
    const nlohmann::json& v = object.at(key);
    if (v.is_number_float()) {
      const double d = v.get<double>();
      if (!std::isfinite(d)) return 0;
      return to_field(static_cast<std::int64_t>(std::fmod(std::trunc(d), 65536.0)));
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_unsigned()) return to_field(static_cast<std::int64_t>(v.get<std::uint64_t>() & 0xFFFF));
    // Anything but an integer throws the library's type error.
    return to_field(v.get<std::int64_t>());
  } catch (const nlohmann::json::out_of_range&) {
    return 0;
  } catch (const std::exception& e) {
    report_json_error(key, e);
    return 0;
  }
}

}  // namespace

date_time date_time::now() {
  const std::int64_t ns = get_wall_time_ns();
  const std::int64_t seconds = floor_div(ns, 1'000'000'000);
  return from_local(seconds, (ns - seconds * 1'000'000'000) / 1'000'000);
}

date_time date_time::from_julian_day(double julian_day) {
  // Far beyond any calendar the fields can hold; keeps the integer steps
  // below from overflowing.
  if (!std::isfinite(julian_day) || std::fabs(julian_day) > 1e12) return date_time();
  const double x = julian_day + 1.0 / 172'800'000.0;  // half a millisecond
  const double floor_x = std::floor(x);
  const std::int64_t j = static_cast<std::int64_t>(floor_x);

  // Richards' inverse of the day number, integer divisions truncating.
  const std::int64_t f = j + 1401 + ((4 * j + 274277) / 146097 * 3) / 4 - 38;
  const std::int64_t e = 4 * f + 3;
  const std::int64_t g = (e % 1461) / 4;
  const std::int64_t h = 5 * g + 2;
  const std::int64_t day = (h % 153) / 5 + 1;
  const std::int64_t month = (h / 153 + 2) % 12 + 1;
  const std::int64_t year = e / 1461 - 4716 + (14 - month) / 12;

  double t = (x - floor_x) * ms_per_day;
  const double hour = std::floor(t / 3'600'000.0);
  t -= hour * 3'600'000.0;
  const double minute = std::floor(t / 60'000.0);
  t -= minute * 60'000.0;
  const double second = std::floor(t / 1000.0);
  const double milliseconds = std::floor(t - second * 1000.0);
  return date_time(to_field(year), to_field(month), to_field(day), 0, to_field(static_cast<std::int64_t>(hour)),
                   to_field(static_cast<std::int64_t>(minute)), to_field(static_cast<std::int64_t>(second)),
                   to_field(static_cast<std::int64_t>(milliseconds)));
}

date_time date_time::from_file_time(std::uint64_t file_time) {
  // File times of 2^63 and above are invalid, as for the Windows conversion.
  if (file_time > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return date_time();
  const std::int64_t units = static_cast<std::int64_t>(file_time);
  const std::int64_t seconds = units / file_time_units_per_s - file_time_epoch_offset_s;
  const std::int64_t milliseconds = (units % file_time_units_per_s) / 10'000;
  return from_local(seconds, milliseconds);
}

date_time date_time::from_json_key(const std::string& key, const nlohmann::json& object) {
  try {
    const nlohmann::json& element = object.at(key);
    date_time stamp;
    stamp.from_json(element);
    return stamp;
  } catch (const nlohmann::json::out_of_range&) {
    return default_stamp();
  } catch (const std::exception& e) {
    report_json_error(key, e);
    return default_stamp();
  }
}

const date_time& date_time::default_stamp() {
  static const date_time stamp;
  return stamp;
}

void date_time::from_json(const nlohmann::json& value) {
  year_ = read_member(value, "year");
  month_ = read_member(value, "month");
  day_of_week_ = read_member(value, "day_of_week");
  day_ = read_member(value, "day");
  hour_ = read_member(value, "hour");
  minute_ = read_member(value, "minute");
  second_ = read_member(value, "second");
  milliseconds_ = read_member(value, "milliseconds");
}

void date_time::to_json(nlohmann::json& value) const {
  if (!value.is_object()) value = nlohmann::json::object();
  value["year"] = year_;
  value["month"] = month_;
  value["day_of_week"] = day_of_week_;
  value["day"] = day_;
  value["hour"] = hour_;
  value["minute"] = minute_;
  value["second"] = second_;
  value["milliseconds"] = milliseconds_;
}

void date_time::write(std::ostream& out) const {
  out << year_ << ' ' << month_ << ' ' << day_of_week_ << ' ' << day_ << ' ' << hour_ << ' ' << minute_ << ' '
      << second_ << ' ' << milliseconds_;
}

void date_time::read(std::istream& in) {
  in >> year_ >> month_ >> day_of_week_ >> day_ >> hour_ >> minute_ >> second_ >> milliseconds_;
}

bool operator==(const date_time& a, const date_time& b) noexcept {
  return a.year_ == b.year_ && a.month_ == b.month_ && a.day_ == b.day_ && a.day_of_week_ == b.day_of_week_ &&
         a.hour_ == b.hour_ && a.minute_ == b.minute_ && a.second_ == b.second_ && a.milliseconds_ == b.milliseconds_;
}

double date_time::julian_day() const noexcept {
  const std::int64_t n = julian_day_number(year_, month_, day_);
  const double ms_of_day =
      static_cast<double>((static_cast<std::int64_t>(hour_) * 3600 + minute_ * 60 + second_) * 1000 + milliseconds_);
  return static_cast<double>(n) + ms_of_day * (1.0 / ms_per_day);
}

int date_time::day_of_year() const noexcept {
  const date_time january_first(year_, 1, 1);
  const double d = julian_day() - january_first.julian_day();
  // Once through the stamp and back aligns the difference to whole
  // milliseconds after the half-millisecond nudge of from_julian_day.
  return static_cast<int>(std::floor(from_julian_day(d).julian_day()));
}

bool date_time::is_leap_year() const noexcept {
  return year_ % 4 == 0 && (year_ % 100 != 0 || year_ % 400 == 0);
}

int date_time::get_hour_12(bool is_24h) const noexcept {
  if (is_24h) return hour_;
  if (hour_ > 12) return hour_ - 12;
  if (hour_ == 0) return 12;
  return hour_;
}

std::string date_time::month_name() const {
  static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month_ < 1 || month_ > 12) return "The Ides of March";
  return names[month_ - 1];
}

std::string date_time::weekday_name(int day) const {
  int n = day < 0 ? day_of_week_ : day;
  if (n == 0 || n > 7) {
    const auto whole_days = static_cast<std::int64_t>(std::floor(julian_day() - (hour_ >= 12 ? 0.5 : 0.0)));
    n = static_cast<int>(((whole_days % 7) + 7) % 7) + 1;
  }
  switch (n) {
    case 1:
      return "Mon";
    case 2:
      return "Tue";
    case 3:
      return "Wed";
    case 4:
      return "Thu";
    case 5:
      return "Fri";
    case 6:
      return "Sat";
    default:
      return "Sun";
  }
}

std::string date_time::format_date() const {
  std::string out = std::to_string(year_);
  out += date_separator_;
  append_padded(out, month_);
  out += date_separator_;
  append_padded(out, day_);
  return out;
}

std::string date_time::format_time() const {
  std::string out;
  append_padded(out, hour_);
  out += time_separator_;
  append_padded(out, minute_);
  out += time_separator_;
  append_padded(out, second_);
  return out;
}

std::string date_time::format_date_time_12h() const {
  std::string out = format_date();
  out += ' ';
  append_padded(out, hour_ <= 12 ? hour_ : hour_ - 12);
  out += time_separator_;
  append_padded(out, minute_);
  out += hour_ > 12 ? " PM" : " AM";
  return out;
}

std::string date_time::format_long_date() const {
  return std::to_string(day_) + " " + month_name() + " " + std::to_string(year_);
}

std::ostream& operator<<(std::ostream& out, const date_time& stamp) {
  stamp.write(out);
  return out;
}

std::istream& operator>>(std::istream& in, date_time& stamp) {
  stamp.read(in);
  return in;
}

std::uint64_t now_as_file_time() {
  const date_time stamp = date_time::now();
  const std::int64_t days = julian_day_number(stamp.year(), stamp.month(), stamp.day()) - file_time_epoch_jdn;
  const std::int64_t ms =
      ((days * 86400 + stamp.hour() * 3600 + stamp.minute() * 60 + stamp.second()) * 1000) + stamp.milliseconds();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms) * 10'000;
}

std::uint64_t file_time_from_unix(std::int64_t seconds, std::int64_t nanoseconds) noexcept {
  const __int128 units =
      (static_cast<__int128>(seconds) + file_time_epoch_offset_s) * file_time_units_per_s + nanoseconds / 100;
  if (units < 0) return 0;
  if (units > static_cast<__int128>(std::numeric_limits<std::uint64_t>::max())) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(units);
}

}  // namespace ulra::timing
