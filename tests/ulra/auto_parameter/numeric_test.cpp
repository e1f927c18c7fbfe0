#include "ulra/auto_parameter/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "support/report_capture.h"

namespace {

using namespace ulra;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

std::string saved(const auto_parameter& p) {
  std::ostringstream os;
  p.write_xml(os);
  return os.str();
}

// The numbers line between "<value>\n" and "\n</value>".
std::string value_line(const auto_parameter& p) {
  const std::string text = saved(p);
  const auto begin = text.find("<value>\n") + 8;
  return text.substr(begin, text.find("\n</value>") - begin);
}

template <class T>
std::unique_ptr<T> reload(const auto_parameter& p, T fresh = T()) {
  auto out = std::make_unique<T>(std::move(fresh));
  std::istringstream is(saved(p));
  out->read_xml(is);
  return out;
}

TEST(numeric_parameter_test, defaults_and_constructors) {
  auto_parameter_int i("Width", 4, 1920, 0, 4096);
  EXPECT_EQ(i.default_value, 1920);
  EXPECT_EQ(i.get_id_count(), 1);
  EXPECT_FALSE(i.is_expandable);
  EXPECT_EQ(auto_parameter_int().max_value, 100);
  auto_parameter_float f("Gain", 2, 0.5f, 0.0f, 2.0f, 3, 1);
  EXPECT_EQ(f.default_value, 0.5f);
  EXPECT_EQ(f.precision, 3);
  EXPECT_EQ(auto_parameter_float().edit_precision, -1);
  auto_parameter_float2 zoom("Zoom Sample #1", 9, 0.5f, 45.0f, 0, 0, 1, 180, "Zoom Value", "Field of View Y");
  EXPECT_EQ(zoom.get_id_count(), 2);
  EXPECT_EQ(zoom.default_value[1], 45.0f);
  EXPECT_EQ(zoom.labels[1], "Field of View Y");
  EXPECT_EQ(auto_parameter_float3().max_value[2], 1.0f);
  EXPECT_EQ(auto_parameter_float4().get_id_count(), 4);
}

TEST(numeric_parameter_test, value_texts) {
  EXPECT_EQ(auto_parameter_int("i", 0, -5, -10, 10).get_value_text(), "-5");
  EXPECT_EQ(auto_parameter_float("f", 0, 1.0f / 3, 0, 1).get_value_text(), "0.333333");
  auto_parameter_float3 v("v", 0, 1.5f, 0, 2, 0, 0, 0, 1, 1, 1);
  v.value[1] = nan_f;
  EXPECT_EQ(v.get_value_text(), "1.5 0 2");
}

TEST(numeric_parameter_test, a_non_finite_vector_component_reads_as_its_default) {
  auto_parameter_float3 v("v", 0, 1, 2, 3, 0, 0, 0, 5, 5, 5);
  test::report_capture capture;
  std::istringstream is("<auto_parameter_float3> <value> 4 nan 4 1 2 3 0 0 0 5 5 5 </value> </auto_parameter_float3>");
  v.read_xml(is);
  EXPECT_EQ(v.value, (std::array<float, 3>{4, 2, 4}));
  EXPECT_EQ(capture.asserts().size(), 1u);
}

TEST(numeric_parameter_test, exact_layout_of_an_int) {
  auto_parameter_int i("n", 3, -5, -10, 10);
  const std::string text = saved(i);
  EXPECT_EQ(text.substr(0, 34), "<auto_parameter_int>\n<base>\n<auto_");
  EXPECT_NE(text.find("</auto_parameter>\n\n</base>\n<value>\n-5 -5 -10 10\n</value>\n</auto_parameter_int>\n"),
            std::string::npos);
}

// Values, including ones outside the range, come back exactly: the
// parameters never clamp and floats are saved in shortest round-trip text.
TEST(numeric_parameter_test, every_kind_round_trips) {
  test::report_capture capture;
  auto_parameter_int i("i", 1, 7, 0, 5);
  i.value = -2147483647 - 1;
  auto_parameter_float f("f", 2, 0.1f, 0.0f, 1.0f);
  f.value = 3.14159274f;  // outside the range, needs 9 digits
  auto_parameter_float2 f2("f2", 3, 1e-7f, -0.3f, -1, -1, 1, 1);
  auto_parameter_float3 f3("f3", 4, 1.0f / 3, 16777217.0f, -0.0f, 0, 0, 0, 1, 1, 1);
  auto_parameter_float4 f4("f4", 5, {0.7f, 2e30f, -1.5f, 1e-40f}, {0, 0, 0, 0}, {1, 1, 1, 1});
  f4.is_visible = false;

  auto ri = reload<auto_parameter_int>(i);
  EXPECT_EQ(ri->value, i.value);
  EXPECT_EQ(ri->max_value, 5);
  EXPECT_EQ(ri->default_value, 7);
  auto rf = reload<auto_parameter_float>(f);
  EXPECT_EQ(rf->value, f.value);
  EXPECT_EQ(rf->default_value, 0.1f);
  EXPECT_EQ(rf->name, "f");
  EXPECT_EQ(value_line(f), "3.1415927 0.1 0 1");
  EXPECT_EQ(reload<auto_parameter_float2>(f2)->value, f2.value);
  auto r3 = reload<auto_parameter_float3>(f3);
  EXPECT_EQ(r3->value, f3.value);
  EXPECT_TRUE(std::signbit(r3->value[2]));
  auto r4 = reload<auto_parameter_float4>(f4);
  EXPECT_EQ(r4->value, f4.value);
  EXPECT_EQ(r4->min_value, f4.min_value);
  EXPECT_FALSE(r4->is_visible);
  EXPECT_EQ(r4->id, 5);
  EXPECT_TRUE(capture.asserts().empty());
}

TEST(numeric_parameter_test, non_finite_values_are_saved_as_the_default) {
  auto_parameter_float f("f", 1, 0.25f, 0, 1);
  f.value = nan_f;
  EXPECT_EQ(value_line(f), "0.25 0.25 0 1");
  auto_parameter_float2 v("v", 1, 0.5f, 0.75f, 0, 0, 1, 1);
  v.value = {inf, 0.125f};
  EXPECT_EQ(value_line(v), "0.5 0.125 0.5 0.75 0 0 1 1");
  EXPECT_EQ(v.get_value_text(), "0 0.125");
  test::report_capture capture;
  auto back = reload<auto_parameter_float2>(v);
  EXPECT_EQ(back->value[0], 0.5f);
  EXPECT_TRUE(capture.asserts().empty());
}

// Hand-edited or damaged elements: each loads as described, with one report
// where something was wrong, and never crashes.
TEST(numeric_parameter_test, hostile_value_elements) {
  struct row {
    const char* numbers;   // the content of <value>, possibly damaged
    float value;           // what the float holds afterwards
    float default_value;
    float max_value;
    int reports;
  };
  const row rows[] = {
      {"0.5 0.25 0 1 </value>", 0.5f, 0.25f, 1, 0},
      {"0.500000 0.250000 0 1 </value>", 0.5f, 0.25f, 1, 0},  // older six-digit form
      {"nan 0.25 0 1 </value>", 0.25f, 0.25f, 1, 1},
      {"-inf 0.25 0 1 </value>", 0.25f, 0.25f, 1, 1},
      {"1e60 0.25 0 1 </value>", 0.25f, 0.25f, 1, 1},         // beyond float range
      {"1e999 0.25 0 1 </value>", 0.25f, 0.25f, 1, 1},        // beyond double range
      {"0.5 0.25 0 nan </value>", 0.5f, 0.25f, 9, 1},         // bound kept
      {"nan nan 0 1 </value>", 7, 7, 1, 2},                   // both fall back to the held default
      {"0.5 0.25 </value>", 7, 7, 9, 1},                      // cut short: nothing changes
      {"abc 0.25 0 1 </value>", 7, 7, 9, 1},                  // not a number: one report, rest skipped
      {"0.5 0.25 0 1 2 </value>", 0.5f, 0.25f, 1, 1},        // extra number: closing tag missing
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.numbers);
    auto_parameter_float f("f", 1, 7, 0, 9);
    test::report_capture capture;
    std::istringstream is(std::string("<auto_parameter_float> <value> ") + r.numbers + " </auto_parameter_float>");
    f.read_xml(is);
    EXPECT_EQ(f.value, r.value);
    EXPECT_EQ(f.default_value, r.default_value);
    EXPECT_EQ(f.max_value, r.max_value);
    EXPECT_EQ(static_cast<int>(capture.asserts().size()), r.reports);
  }
}

TEST(numeric_parameter_test, hostile_int_elements) {
  struct row {
    const char* numbers;
    int value;
    int max_value;
    int reports;
  };
  const row rows[] = {
      {"-5 0 -10 10 </value>", -5, 10, 0},
      {"+5 0 0 10 </value>", 5, 10, 0},
      {"99999999999 0 0 -99999999999 </value>", 2147483647, -2147483647 - 1, 1},  // clamped to 32 bits
      {"1.5 0 0 10 </value>", 3, 20, 1},   // not an integer: kept
      {"4 0 </value>", 3, 20, 1},          // cut short
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.numbers);
    auto_parameter_int i("i", 1, 3, 0, 20);
    test::report_capture capture;
    std::istringstream is(std::string("<auto_parameter_int> <value> ") + r.numbers + " </auto_parameter_int>");
    i.read_xml(is);
    EXPECT_EQ(i.value, r.value);
    EXPECT_EQ(i.max_value, r.max_value);
    EXPECT_EQ(static_cast<int>(capture.asserts().size()), r.reports);
  }
}

TEST(numeric_parameter_test, truncated_and_foreign_streams) {
  test::report_capture capture;
  const std::string whole = saved(auto_parameter_float3("v", 2, 1, 2, 3, 0, 0, 0, 5, 5, 5));
  for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
    auto_parameter_float3 p;
    std::istringstream is(whole.substr(0, cut));
    p.read_xml(is);  // must not crash; whatever was read completely is kept
  }
  // Another element at the reading position: nothing read, position kept.
  auto_parameter_float f("f", 1, 0.5f, 0, 1);
  std::istringstream is(saved(auto_parameter_int("i", 8, 4, 0, 9)));
  f.read_xml(is);
  EXPECT_EQ(f.id, 1);
  EXPECT_EQ(is.tellg(), 0);
  // Wrong kind given to a reader of the same shape: still refused.
  auto_parameter_float2 f2;
  std::istringstream is3(saved(auto_parameter_float3("v", 2, 1, 2, 3, 0, 0, 0, 5, 5, 5)));
  f2.read_xml(is3);
  EXPECT_EQ(f2.id, -1);
}

}  // namespace
