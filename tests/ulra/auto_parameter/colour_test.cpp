#include "ulra/auto_parameter/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "saved_text.h"
#include "support/report_capture.h"

namespace {

using namespace ulra;
using interpolators::float3_interpolator;
using interpolators::float_interpolator;
using interpolators::interpolation_kind;
using test::element_text;
using test::load;
using test::saved;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(colour_parameter_test, registry_defaults_and_id_counts) {
  auto_parameter_float_interpolation fi;
  EXPECT_EQ(fi.interpolator, (float_interpolator{0, 0, 1, interpolation_kind::linear, 1}));
  EXPECT_EQ(fi.max_value, 1.0f);
  EXPECT_EQ(fi.get_id_count(), 4);
  auto_parameter_color_interpolation ci;
  EXPECT_EQ(ci.interpolator.max, (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(ci.get_id_count(), 10);
  EXPECT_EQ(auto_parameter_float3_interpolation().get_id_count(), 8);
  EXPECT_EQ(auto_parameter_color_picker().get_id_count(), 4);
  auto_parameter_condition c;
  EXPECT_EQ(c.get_id_count(), 6);
  EXPECT_EQ(c.high_value, 1.0f);
  EXPECT_FALSE(c.removable);
  EXPECT_EQ(static_cast<int>(interpolation_kind::fade_in_out), 6);
  EXPECT_EQ(static_cast<int>(condition_property::input), 3);
  EXPECT_EQ(static_cast<int>(condition_comparison::between), 3);
}

TEST(colour_parameter_test, value_texts) {
  auto_parameter_color_picker picker("Tint", 1, 0.25f, nan_f, 1);
  EXPECT_EQ(picker.get_value_text(), "0.25 0 1");
  float_interpolator fv{1.0f / 3, 0, 1, interpolation_kind::none, 1};
  EXPECT_EQ(auto_parameter_float_interpolation("Size", 2, fv, 0, 1).get_value_text(), "0.333333");
  float3_interpolator v3;
  v3.val = {0.5f, -inf, 2};
  EXPECT_EQ(auto_parameter_color_interpolation("Colour", 3, v3, {0, 0, 0}, {1, 1, 1}).get_value_text(), "0.5 0 2");
}

TEST(colour_parameter_test, condition_texts) {
  using p = condition_property;
  using c = condition_comparison;
  struct row {
    p property;
    c comparison;
    float value;
    float high_value;
    const char* text;
  };
  const row rows[] = {
      {p::channel, c::equal, 3, 1, "Channel==3"},
      {p::lifetime, c::lower_than, 0.5f, 1, "Lifetime<0.5"},
      {p::input, c::higher_than, 0.25f, 1, "Input>0.25"},
      {p::velocity, c::between, 0.2f, 40, "0.2<Velocity<40"},
      {static_cast<p>(7), c::equal, 0, 1, "Unknown property==0"},
      {static_cast<p>(7), c::between, 1, 2, "1<Unknown property<2"},
      {p::channel, static_cast<c>(9), 0, 1, "Unknown condition"},
      {static_cast<p>(-1), static_cast<c>(-1), 0, 1, "Unknown condition"},
  };
  for (const row& r : rows) {
    auto_parameter_condition cond("Condition 0", 100, r.property, r.comparison, r.value, r.high_value, true);
    EXPECT_EQ(cond.get_value_text(), r.text);
  }
}

TEST(colour_parameter_test, every_kind_round_trips) {
  test::report_capture capture;

  auto_parameter_color_picker picker("Tint", 1, 0.1f, 1.0f / 3, 16777217.0f);
  auto_parameter_color_picker picker2;
  load(picker2, saved(picker));
  EXPECT_EQ(picker2.color, picker.color);
  EXPECT_EQ(element_text(saved(picker), "value"), "0.1 0.33333334 16777216");

  float_interpolator fv{0.7f, -0.1f, 2.5f, interpolation_kind::fade_in_out, 0.3f};
  auto_parameter_float_interpolation fi("Size", 2, fv, -1, 3);
  auto_parameter_float_interpolation fi2;
  load(fi2, saved(fi));
  EXPECT_EQ(fi2.interpolator, fv);
  EXPECT_EQ(fi2.min_value, -1.0f);
  EXPECT_EQ(fi2.max_value, 3.0f);
  EXPECT_EQ(saved(fi2), saved(fi));

  float3_interpolator v3{{0.1f, 0.2f, 0.3f}, {-1, -2, -3}, {4, 5, 6}, interpolation_kind::sinusoidal, 9.5f};
  auto_parameter_float3_interpolation f3("Speed", 3, v3, {-10, -20, -30}, {10, 20, 30});
  auto_parameter_float3_interpolation f32;
  load(f32, saved(f3));
  EXPECT_EQ(f32.interpolator, v3);
  EXPECT_EQ(f32.min_value, (std::array<float, 3>{-10, -20, -30}));
  EXPECT_EQ(f32.max_value, (std::array<float, 3>{10, 20, 30}));
  EXPECT_EQ(saved(f32), saved(f3));
  EXPECT_TRUE(capture.asserts().empty());
}

// The exact element of a float interpolation, and the same data read back
// with the editing range written before the interpolator.
TEST(colour_parameter_test, float_interpolation_layout_and_outer_range_first) {
  float_interpolator fv{0.5f, 0.25f, 0.75f, interpolation_kind::strobe, 2};
  auto_parameter_float_interpolation fi("Size", 2, fv, 0, 4);
  const std::string text = saved(fi);
  const std::string tail =
      "\n</base>\n<float_interpolator>\n<val>\n0.5\n</val>\n<min>\n0.25\n</min>\n<max>\n0.75\n</max>\n"
      "<interpolation>\n4\n</interpolation>\n<param>\n2\n</param>\n\n</float_interpolator>\n"
      "<min>\n0\n</min>\n<max>\n4\n</max>\n</auto_parameter_float_interpolation>\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  auto_parameter_float_interpolation back;
  test::report_capture capture;
  load(back,
       "<auto_parameter_float_interpolation>\n<min>\n0\n</min>\n<float_interpolator>\n<val>\n0.5\n</val>\n"
       "<min>\n0.25\n</min>\n<max>\n0.75\n</max>\n<interpolation>\n4\n</interpolation>\n<param>\n2\n</param>\n"
       "</float_interpolator>\n<max>\n4\n</max>\n</auto_parameter_float_interpolation>\n");
  EXPECT_EQ(back.interpolator, fv);
  EXPECT_EQ(back.min_value, 0.0f);
  EXPECT_EQ(back.max_value, 4.0f);
  EXPECT_TRUE(capture.asserts().empty());
}

// The colour interpolation and the condition save only the base: what the
// owner keeps of them survives reading.
TEST(colour_parameter_test, base_only_kinds_keep_their_data_when_read) {
  float3_interpolator v3{{0.1f, 0.2f, 0.3f}, {0, 0, 0}, {1, 0.5f, 0}, interpolation_kind::random, 3};
  auto_parameter_color_interpolation ci("Colour", 7, v3, {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(saved(ci).rfind("<auto_parameter>\n", 0), 0u);
  auto_parameter_color_interpolation ci2("Other", 1, float3_interpolator{}, {0, 0, 0}, {2, 2, 2});
  load(ci2, saved(ci));
  EXPECT_EQ(ci2.name, "Colour");
  EXPECT_EQ(ci2.id, 7);
  EXPECT_EQ(ci2.interpolator, float3_interpolator{});
  EXPECT_EQ(ci2.max_value, (std::array<float, 3>{2, 2, 2}));

  auto_parameter_condition cond("Condition 1", 106, condition_property::velocity, condition_comparison::between, 1,
                                5, true);
  auto_parameter_condition cond2("x", 0, condition_property::lifetime, condition_comparison::lower_than, 0.5f, 1);
  load(cond2, saved(cond));
  EXPECT_EQ(cond2.name, "Condition 1");
  EXPECT_EQ(cond2.property, condition_property::lifetime);
  EXPECT_EQ(cond2.value, 0.5f);
  EXPECT_FALSE(cond2.removable);
}

// A colour never writes "nan" or "inf" into a saved file: a non-finite
// component is saved as 0, as it is shown.
TEST(colour_parameter_test, non_finite_numbers_are_never_saved) {
  auto_parameter_color_picker picker("Tint", 1, 0.5f, nan_f, inf);
  EXPECT_EQ(element_text(saved(picker), "value"), "0.5 0 0");
  float_interpolator fv{nan_f, -inf, 1, interpolation_kind::linear, nan_f};
  const std::string text = saved(auto_parameter_float_interpolation("f", 1, fv, nan_f, 1));
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
}

// Damaged elements: a non-finite number keeps the held value, an unknown
// kind keeps the held kind, each with one report; nothing crashes.
TEST(colour_parameter_test, hostile_elements) {
  struct row {
    const char* text;
    std::array<float, 3> color;
    float_interpolator interpolator;
    float max_value;
    int reports;
  };
  const float_interpolator held{};
  const row rows[] = {
      {"<auto_parameter_color_picker> <value> 0.5 nan 1 </value> </auto_parameter_color_picker>",
       {0.5f, 0.2f, 1},
       held,
       1,
       1},
      {"<auto_parameter_color_picker> <value> 0.5 1e60 </value> </auto_parameter_color_picker>",
       {0.1f, 0.2f, 0.3f},
       held,
       1,
       1},
      {"<auto_parameter_color_picker> <value> 1 1 1 1 </value> </auto_parameter_color_picker>",
       {1, 1, 1},
       held,
       1,
       1},
      {"<auto_parameter_float_interpolation> <float_interpolator> <interpolation> 9 </interpolation> <val> inf "
       "</val> <param> 4 </param> </float_interpolator> <max> nan </max> </auto_parameter_float_interpolation>",
       {0.1f, 0.2f, 0.3f},
       {0, 0, 1, interpolation_kind::linear, 4},
       1,
       3},
      {"<auto_parameter_float_interpolation> <float_interpolator> <min> 0.5 </min> <max> 2 </max> ",
       {0.1f, 0.2f, 0.3f},
       {0, 0.5f, 2, interpolation_kind::linear, 1},
       1,
       2},
      {"<auto_parameter_float_interpolation> <max> 7 </auto_parameter_float_interpolation>",
       {0.1f, 0.2f, 0.3f},
       held,
       7,
       1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    auto_parameter_color_picker picker("Tint", 1, 0.1f, 0.2f, 0.3f);
    auto_parameter_float_interpolation fi;
    test::report_capture capture;
    load(picker, r.text);
    load(fi, r.text);
    EXPECT_EQ(picker.color, r.color);
    EXPECT_EQ(fi.interpolator, r.interpolator);
    EXPECT_EQ(fi.max_value, r.max_value);
    EXPECT_EQ(static_cast<int>(capture.asserts().size()), r.reports);
  }
}

TEST(colour_parameter_test, truncated_elements_never_crash) {
  float3_interpolator v3{{0.1f, 0.2f, 0.3f}, {-1, -2, -3}, {4, 5, 6}, interpolation_kind::sinusoidal, 9.5f};
  const std::unique_ptr<auto_parameter> kinds[] = {
      std::make_unique<auto_parameter_color_picker>("c", 1, 0.1f, 0.2f, 0.3f),
      std::make_unique<auto_parameter_float_interpolation>("f", 2, float_interpolator{}, 0, 1),
      std::make_unique<auto_parameter_float3_interpolation>("f3", 3, v3, std::array<float, 3>{0, 0, 0},
                                                            std::array<float, 3>{1, 1, 1}),
  };
  test::report_capture capture;
  for (const auto& p : kinds) {
    const std::string whole = saved(*p);
    for (std::size_t cut = 0; cut < whole.size(); cut += 3) {
      auto_parameter_color_picker c;
      auto_parameter_float_interpolation f;
      auto_parameter_float3_interpolation f3;
      load(c, whole.substr(0, cut));
      load(f, whole.substr(0, cut));
      load(f3, whole.substr(0, cut));
    }
  }
}

}  // namespace
