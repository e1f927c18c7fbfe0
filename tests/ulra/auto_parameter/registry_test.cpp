#include "ulra/auto_parameter/registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "ulra/auto_parameter.h"

namespace {

using namespace ulra;

std::string saved(const auto_parameter& p) {
  std::ostringstream os;
  p.write_xml(os);
  return os.str();
}

TEST(auto_parameter_registry_test, holds_the_fourteen_kinds_in_name_order) {
  register_auto_parameter_types();
  const std::vector<std::string> expected = {
      "auto_parameter_bool",       "auto_parameter_button",
      "auto_parameter_color_interpolation", "auto_parameter_color_picker",
      "auto_parameter_condition",  "auto_parameter_float",
      "auto_parameter_float2",     "auto_parameter_float3",
      "auto_parameter_float3_interpolation", "auto_parameter_float_interpolation",
      "auto_parameter_int",        "auto_parameter_selection",
      "auto_parameter_text",       "auto_parameter_time",
  };
  EXPECT_EQ(registered_auto_parameter_types(), expected);
  std::vector<std::string> keys;
  for (const auto& [key, creator] : auto_parameter_registry()) keys.push_back(key);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(create_auto_parameter("auto_parameter_float4"), nullptr);
  EXPECT_EQ(create_auto_parameter("auto_parameter_media_selection_popup"), nullptr);
  EXPECT_EQ(create_auto_parameter("auto_parameter_nothing"), nullptr);
}

TEST(auto_parameter_registry_test, every_registered_key_round_trips) {
  register_auto_parameter_types();
  for (const std::string& name : registered_auto_parameter_types()) {
    SCOPED_TRACE(name);
    auto p = create_auto_parameter(name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type(), name);
    EXPECT_EQ(p->id, -1);
    EXPECT_FALSE(p->is_expandable);
    p->id = 12;
    p->name = "  spaced name ";
    p->is_enabled = false;
    const std::string text = saved(*p);
    // The kinds without data of their own write the base element alone.
    const bool base_only = name == "auto_parameter_button" || name == "auto_parameter_condition" ||
                           name == "auto_parameter_color_interpolation";
    EXPECT_EQ(text.rfind(base_only ? "<auto_parameter>\n" : "<" + name + ">\n", 0), 0u);
    EXPECT_NE(text.find("<type>\n" + name + "\n</type>"), std::string::npos);
    auto back = create_auto_parameter(name);
    std::istringstream is(text);
    test::report_capture capture;
    back->read_xml(is);
    EXPECT_TRUE(capture.asserts().empty());
    EXPECT_EQ(back->id, 12);
    EXPECT_EQ(back->name, "  spaced name ");
    EXPECT_FALSE(back->is_enabled);
    EXPECT_EQ(saved(*back), text);
  }
}

}  // namespace
