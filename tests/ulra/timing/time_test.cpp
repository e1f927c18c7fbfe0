#include "ulra/timing/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/scoped_setting.h"

namespace ulra::timing {
namespace {

time at_rate(double usec, std::int64_t rate) {
  time t(usec);
  t.set_frame_rate(rate);
  return t;
}

TEST(time_default_rate, starts_at_30000_and_maps_unusable_rates_to_it) {
  EXPECT_EQ(default_frame_rate(), 30000);
  auto rate = test::scoped_swap(set_default_frame_rate, std::int64_t{25000});
  EXPECT_EQ(set_default_frame_rate(-10), 25000);
  EXPECT_EQ(default_frame_rate(), 30000);     // stored as 0
  EXPECT_EQ(set_default_frame_rate(250), 0);  // returns what it replaces
  EXPECT_EQ(default_frame_rate(), 30000);     // no whole frame per second
  EXPECT_EQ(set_default_frame_rate(59940), 250);
  EXPECT_EQ(default_frame_rate(), 59940);
}

TEST(time_default_rate, values_without_a_usable_rate_follow_the_default) {
  auto rate = test::scoped_swap(set_default_frame_rate, std::int64_t{25000});
  for (std::int64_t own_rate : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1}, std::int64_t{499}}) {
    SCOPED_TRACE(own_rate);
    time t = at_rate(0.0, own_rate);
    EXPECT_EQ(t.effective_frame_rate(), 25000);
    t.from_frames(50);
    EXPECT_DOUBLE_EQ(t.microseconds(), 2'000'000.0);
    EXPECT_EQ(t.to_frames(), 50);
    EXPECT_EQ(t.subframes_part(), 0);
    EXPECT_EQ(t.frame_rate(), own_rate);  // left as stored
  }
  // The default rate itself set to 1..499 must not reach a division either.
  set_default_frame_rate(300);
  time t;
  t.set_hmsf(0, 0, 1, 15);
  EXPECT_DOUBLE_EQ(t.microseconds(), 1'500'000.0);
  EXPECT_EQ(t.frames_part(), 15);
}

TEST(time_frames, whole_rate_counts_fractional_rates_as_nominal) {
  struct row {
    std::int64_t rate, whole;
  };
  for (auto [rate, whole] :
       {row{30000, 30}, row{29970, 30}, row{23976, 24}, row{59940, 60}, row{25000, 25}, row{500, 1}, row{1499, 1}}) {
    EXPECT_EQ(at_rate(0, rate).whole_frame_rate(), whole) << rate;
  }
}

TEST(time_frames, conversions_truncate_toward_zero) {
  time ntsc = at_rate(0, 29970);
  ntsc.from_frames(30);
  EXPECT_EQ(ntsc.microseconds(), 1'000'000.0);
  EXPECT_EQ(ntsc.frame_rate(), 29970);

  struct row {
    double usec;
    std::int64_t rate, frames;
  };
  for (auto [usec, rate, frames] : {row{999'999, 29970, 29}, row{1'000'000, 29970, 30}, row{-1, 30000, 0},
                                    row{-40'000, 25000, 0}, row{-80'000, 25000, -1}}) {
    EXPECT_EQ(at_rate(usec, rate).to_frames(), frames) << usec << " at " << rate;
  }
}

TEST(time_frames, parts_and_timecode_numbers) {
  const time t = at_rate(3'723'500'000.0, 25000);
  EXPECT_EQ(t.hours(), 1);
  EXPECT_EQ(t.minutes_part(), 2);
  EXPECT_EQ(t.seconds_part(), 3);
  EXPECT_EQ(t.frames_part(), 12);
  EXPECT_EQ(t.to_milliseconds(), 3'723'500);
  EXPECT_EQ(t.to_timecode_number(), 1020312);

  time tc = at_rate(0, 25000);
  tc.from_timecode_number(1020304);
  EXPECT_EQ(tc.microseconds(), 3'723'160'000.0);
  EXPECT_EQ(tc.to_timecode_number(), 1020304);

  EXPECT_EQ(at_rate(3'723'500'000.0, 30000).subframes_part(), 0);
  EXPECT_EQ(at_rate(20'000.0, 25000).subframes_part(), 50);
  EXPECT_EQ(at_rate(48'000.0, 25000).subframes_part(), 20);  // frame 1 starts at 40 000 us

  time ms = at_rate(0, 25000);
  ms.from_milliseconds(-1500);
  EXPECT_EQ(ms.microseconds(), -1'500'000.0);
}

TEST(time_frames, timecode_constructor_uses_default_rate_at_construction) {
  auto rate = test::scoped_swap(set_default_frame_rate, std::int64_t{25000});
  const time t = time::from_timecode(1, 2, 3, 4);
  EXPECT_EQ(t.microseconds(), 3'723'160'000.0);
  EXPECT_EQ(t.frame_rate(), 0);
  EXPECT_EQ(time(0, 0, 0, 1).microseconds(), 40'000.0);
}

TEST(time_text, timecode_strings) {
  struct row {
    double usec;
    std::int64_t rate;
    const char* text;
  };
  for (auto [usec, rate, text] :
       {row{3'723'500'000.0, 25000, "01:02:03:12"}, row{3'723'500'000.0, 30000, "01:02:03:15"},
        row{-3'723'500'000.0, 25000, "-01:02:03:12"}, row{360'000'000'000.0, 25000, "100:00:00:00"},
        row{0.0, 25000, "00:00:00:00"}}) {
    EXPECT_EQ(at_rate(usec, rate).to_timecode_string(), text) << usec;
  }
  // An explicit rate is used as given, without the default fallback.
  const time half_second(500'000.0);
  EXPECT_EQ(half_second.to_timecode_string(50000), "00:00:00:25");
  EXPECT_EQ(half_second.to_timecode_string(400), "00:00:00:00");
  EXPECT_EQ(half_second.to_timecode_string(-5000), "00:00:00:00");
}

TEST(time_compare, whole_microseconds_decide_and_rates_do_not) {
  EXPECT_TRUE(time(1.9) == time(1.1));
  EXPECT_TRUE(time(-0.5) == time(0.0));
  EXPECT_TRUE(time(1.0) < time(2.0));
  EXPECT_TRUE(time(1.0) <= time(1.7));
  EXPECT_TRUE(time(2.0) > time(1.0));
  EXPECT_TRUE(time(2.0) >= time(2.9));
  EXPECT_FALSE(time(2.0) != time(2.5));
  EXPECT_TRUE(at_rate(40.0, 25000) == at_rate(40.0, 60000));
  EXPECT_TRUE(time(0.0).is_zero());
  EXPECT_FALSE(time(0.4).is_zero());
}

TEST(time_arithmetic, results_keep_left_operand_rate) {
  const time a = at_rate(1000.0, 25000);
  const time b = at_rate(500.0, 60000);
  EXPECT_EQ((a + b).microseconds(), 1500.0);
  EXPECT_EQ((a + b).frame_rate(), 25000);
  EXPECT_EQ((a - b).microseconds(), 500.0);
  EXPECT_EQ((b - a).frame_rate(), 60000);
  time c = a;
  c.add(b);
  EXPECT_EQ(c.microseconds(), 1500.0);
  c.subtract(b).subtract(b);
  EXPECT_EQ(c.microseconds(), 500.0);
  EXPECT_EQ(c.frame_rate(), 25000);
}

TEST(time_limits, values_beyond_the_model_saturate_instead_of_overflowing) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  const time nan(std::nan(""));
  EXPECT_EQ(nan.to_frames(), 0);
  EXPECT_EQ(nan.to_milliseconds(), 0);
  EXPECT_TRUE(nan == time(0.0));
  const time huge(1e300);
  EXPECT_EQ(huge.to_frames(), max);
  EXPECT_EQ(huge.hours(), max);
  EXPECT_EQ(huge.to_timecode_number(), max);
  EXPECT_EQ(time(-1e300).to_milliseconds(), min);
  EXPECT_TRUE(time(1e300) == time(1e19));

  time far = at_rate(0, 25000);
  far.from_frames(max);
  EXPECT_GT(far.microseconds(), 3.6e23);
  far.set_hmsf(max, max, max, max);
  EXPECT_TRUE(std::isfinite(far.microseconds()));
  (void)far.subframes_part();
}

TEST(time_standard_rates, measured_fps_maps_to_standard_rate) {
  struct row {
    float fps;
    std::int64_t rate;
  };
  for (auto [fps, rate] : {row{23.976f, 23976}, row{24.0f, 24000}, row{29.97f, 29970}, row{30.0f, 30000},
                           row{59.94f, 59940}, row{60.0f, 60000}, row{120.0f, 120000}, row{25.005f, 25000},
                           row{23.9f, -1}, row{121.0f, -1}, row{27.0f, -1}, row{std::nanf(""), -1}}) {
    EXPECT_EQ(to_standard_frame_rate(fps), rate) << fps;
  }
}

}  // namespace
}  // namespace ulra::timing
