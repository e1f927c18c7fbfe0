#include "ulra/gl/ui/tolvi/auto_parameter_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/auto_parameter/numeric.h"

namespace ulra::tolvi::test {
namespace {

using auto_parameter_handler::auto_parameter_tolvi_fill_event_data_visitor;
using auto_parameter_handler::tolvi_callback;

// The rows of these tests are built with this offset.
constexpr std::int32_t offset = 22001;

class auto_parameter_events_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    // The refusal reports share one throttle across the process: every test
    // starts well past the last one's reports.
    static std::int64_t epoch_ms = 1'000'000;
    epoch_ms += 1'000'000;
    clock.set_monotonic_ms(epoch_ms);
  }

  // An editor event for component k of `p`, as its row raises it.
  static event editor_event(const auto_parameter& p, std::int32_t k, std::int32_t type = 4) {
    event e;
    e.type = type;
    e.event_type = 12;
    e.id = offset + p.id + k;
    return e;
  }
  static void apply(auto_parameter& p, std::int32_t k, const event& e) { tolvi_callback(&p, p.id + k, e); }
  static event real_event(const auto_parameter& p, std::int32_t k, double d) {
    event e = editor_event(p, k);
    e.d_value = d;
    return e;
  }
  static event text_event(const auto_parameter& p, std::int32_t k, const std::string& s) {
    event e = editor_event(p, k, 21);
    e.event_type = 7;
    e.s_value = s;
    return e;
  }
  // Fills a fresh event for component k, then replays it on `target`.
  static event filled(auto_parameter& p, std::int32_t k) {
    event e = editor_event(p, k, 0);
    auto_parameter_tolvi_fill_event_data_visitor visitor(p.id + k, e);
    p.accept(visitor);
    return e;
  }
};

TEST_F(auto_parameter_events_test, int_texts_read_the_leading_decimal_integer) {
  struct row {
    const char* text;
    std::int32_t value;
    bool reported;
  };
  const std::vector<row> rows = {
      {"-12", -12, false},
      {"abc", 0, false},
      {"7x", 7, false},
      {"  +42", 42, false},
      {"", 0, false},
      {"--3", 0, false},
      {"2147483647", 2147483647, false},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), false},
      {"2147483648", 2147483647, true},
      {"-99999999999999999999999", std::numeric_limits<std::int32_t>::min(), true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    clock.advance_ms(10'000);
    ulra::test::report_capture capture;
    auto_parameter_int p("Count", 3, 5, 0, 100);
    apply(p, 0, text_event(p, 0, r.text));
    EXPECT_EQ(p.value, r.value);
    EXPECT_EQ(capture.contains("beyond 32 bits"), r.reported);
  }
}

TEST_F(auto_parameter_events_test, filled_events_replay_the_same_values) {
  auto_parameter_int count("Count", 4, 42, 0, 100);
  const event e = filled(count, 0);
  EXPECT_EQ(e.s_value, "42");
  count.value = 0;
  apply(count, 0, e);
  EXPECT_EQ(count.value, 42);

  auto_parameter_float gain("Gain", 9, 0.1f, 0.0f, 1.0f);
  const event g = filled(gain, 0);
  gain.value = 0.7f;
  apply(gain, 0, g);
  EXPECT_EQ(gain.value, 0.1f);

  auto_parameter_float4 corner("Corner", 20, {1.5f, -2.0f, 3.25f, 1e-7f}, {}, {});
  for (std::int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const event c = filled(corner, k);
    auto_parameter_float4 target("Corner", 20, {}, {}, {});
    apply(target, k, c);
    for (std::int32_t i = 0; i < 4; ++i)
      EXPECT_EQ(target.value[i], i == k ? corner.value[i] : 0.0f);
  }

  auto_parameter_selection mode("Mode", 2, {{0, "A"}, {1, "B"}, {1, "C"}}, 1);
  const event m = filled(mode, 0);
  EXPECT_EQ(m.i_value, 1);
  EXPECT_EQ(m.s_value, "C");
  auto_parameter_selection other("Mode", 2, {{0, "A"}, {1, "B"}}, 0);
  apply(other, 0, m);
  EXPECT_EQ(other.value, 1);
  EXPECT_EQ(other.selected_name, "C");
}

TEST_F(auto_parameter_events_test, vector_components_follow_the_event_id) {
  auto_parameter_float3 position("Position", 7, 0, 0, 0, -10, -10, -10, 10, 10, 10);
  apply(position, 0, real_event(position, 0, 1.0));
  apply(position, 1, real_event(position, 1, 2.0));
  apply(position, 2, real_event(position, 2, 30.0));  // beyond the range: stored as given
  EXPECT_EQ(position.value, (std::array<float, 3>{1.0f, 2.0f, 30.0f}));

  auto_parameter_float2 zoom("Zoom", 1, 0.5f, 45.0f, 0, 0, 1, 180);
  apply(zoom, 1, real_event(zoom, 1, 90.0));
  EXPECT_EQ(zoom.value, (std::array<float, 2>{0.5f, 90.0f}));
}

TEST_F(auto_parameter_events_test, events_outside_the_parameter_or_the_float_range_are_refused) {
  struct row {
    const char* name;
    std::int32_t k;
    double d;
    const char* report;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<row> rows = {
      {"below the first id", -1, 1.0, "id 9 is not one of its 2"},
      {"past the last id", 2, 1.0, "id 12 is not one of its 2"},
      {"far past the last id", 5000, 1.0, "id 5010 is not one of its 2"},
      {"NaN", 1, nan, "is not a finite 32-bit float"},
      {"infinity", 0, inf, "is not a finite 32-bit float"},
      {"minus infinity", 1, -inf, "is not a finite 32-bit float"},
      {"beyond float", 0, 1e300, "is not a finite 32-bit float"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    clock.advance_ms(10'000);
    ulra::test::report_capture capture;
    auto_parameter_float2 p("Offset", 10, 0.25f, 0.75f, 0, 0, 1, 1);
    apply(p, r.k, real_event(p, r.k, r.d));
    EXPECT_EQ(p.value, (std::array<float, 2>{0.25f, 0.75f}));
    EXPECT_EQ(capture.count(r.report), 1);
    EXPECT_EQ(capture.count("Editor event for parameter 'Offset' (id 10) refused"), 1);

    event untouched = editor_event(p, r.k);
    untouched.d_value = 5.0;
    auto_parameter_tolvi_fill_event_data_visitor visitor(p.id + r.k, untouched);
    p.accept(visitor);
    if (r.k < 0 || r.k >= 2) {
      EXPECT_EQ(untouched.d_value, 5.0);
    }
  }
  // The largest float itself is a value like any other.
  auto_parameter_float f("Far", 0, 0.0f, 0.0f, 1.0f);
  apply(f, 0, real_event(f, 0, std::numeric_limits<float>::max()));
  EXPECT_EQ(f.value, std::numeric_limits<float>::max());
}

TEST_F(auto_parameter_events_test, repeated_refusals_are_reported_once_per_period) {
  ulra::test::report_capture capture;
  auto_parameter_float p("Gain", 0, 0.5f, 0.0f, 1.0f);
  for (int i = 0; i < 10; ++i) apply(p, 0, real_event(p, 0, std::nan("")));
  EXPECT_EQ(capture.count("refused"), 1);
  clock.advance_ms(10'000);
  apply(p, 3, real_event(p, 3, 1.0));
  EXPECT_EQ(capture.count("refused"), 2);
  EXPECT_EQ(p.value, 0.5f);
}

TEST_F(auto_parameter_events_test, a_null_parameter_takes_nothing) {
  ulra::test::report_capture capture;
  event e = text_event(auto_parameter_int(), 0, "12");
  tolvi_callback(nullptr, 0, e);
  EXPECT_EQ(e.s_value, "12");
  EXPECT_TRUE(capture.records().empty());
  EXPECT_TRUE(root()->get_message_boxes().empty());
  EXPECT_EQ(root()->get_colour_picker(), nullptr);
}

}  // namespace
}  // namespace ulra::tolvi::test
