#include "ulra/product_version_info.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/report_capture.h"

namespace {

using ulra::product_version_info;
using ulra::version_number;
using ulra::timing::date_time;

product_version_info make(const std::string& name, int major, int minor, int build, int flags = 0,
                          const std::string& label = "") {
  return product_version_info(name, version_number(major, minor, build), flags, date_time(), label);
}

TEST(product_version_info_test, application_version_is_set_once) {
  if (ulra::get_application_version().product_name.empty()) {
    ulra::test::report_capture capture;
    EXPECT_EQ(ulra::get_application_name(), "");
    EXPECT_EQ(capture.messages(),
              std::vector<std::string>{"get_application_name( ) was called before the application version was set!"});
  }
  ulra::set_application_version("Kaveli", 11, 5, "13437M", 133, date_time(2025, 7, 10));
  ulra::set_application_version("Other", 12, 1, "1", 128, date_time(2026, 1, 1));
  const auto& v = ulra::get_application_version();
  ASSERT_EQ(v.product_name, "kaveli") << "another test set the application version first";
  EXPECT_EQ(v.version.major, 11);
  EXPECT_EQ(v.version.minor, 5);
  EXPECT_EQ(v.version.build, 13437);
  EXPECT_EQ(v.flags, product_version_info::flag_m_build);
  EXPECT_EQ(v.build_date, date_time(2025, 7, 10));
  EXPECT_EQ(v.get_installer_file_name(), "kaveli_installer_v_11_5_13437M_show.exe");
  EXPECT_EQ(ulra::get_application_name(), "kaveli");
}

TEST(product_version_info_test, installer_names) {
  const auto plain = make("Kaveli", 11, 5, 13437);
  EXPECT_EQ(plain.get_installer_file_name(), "kaveli_installer_v_11_5_13437_show.exe");
  EXPECT_EQ(plain.get_installer_base_name(), "kaveli_v_11_5_13437_show");
  const auto beta =
      make("kaveli", 11, 4, 120, product_version_info::flag_vask | product_version_info::flag_m_build, "nightly");
  EXPECT_EQ(beta.get_installer_file_name(), "kaveli_beta_installer_v_11_4_120M_nightly_vask.exe");

  struct parse_case {
    const char* text;
    bool ok;
    std::string name;
    int major, minor, build, flags;
    std::string label;
  };
  const parse_case cases[] = {
      {"kaveli_beta_installer_v_11_4_120_show.exe", true, "kaveli", 11, 4, 120, 0, ""},
      {"kaveli_v_11_5_13437M_nightly_vask", true, "kaveli", 11, 5, 13437, 3, "nightly"},
      {"Kaveli_v_11_5_1_my_label_show", true, "kaveli", 11, 5, 1, 0, "my_label"},
      {"kaveli_installer_v_11_5_99999999999_show.exe", true, "kaveli", 11, 5, 2147483647, 0, ""},
      {"kaveli_11_5_13437_show", false, "", 0, 0, 0, 0, ""},
      {"kaveli_v_11_5_show", false, "", 0, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = make("unchanged", 1, 2, 3);
    EXPECT_EQ(r.from_installer_name(c.text), c.ok);
    if (!c.ok) {
      EXPECT_EQ(r.product_name, "unchanged");
      continue;
    }
    EXPECT_EQ(r.product_name, c.name);
    EXPECT_EQ(r.version.major, c.major);
    EXPECT_EQ(r.version.minor, c.minor);
    EXPECT_EQ(r.version.build, c.build);
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(r.build_info, c.label);
  }
  {
    // A text far longer than any file name is refused, not matched (the
    // matcher would exhaust the stack on it).
    auto r = make("unchanged", 1, 2, 3);
    EXPECT_FALSE(r.from_installer_name(std::string(300'000, 'a') + "_v_1_2_3_show"));
    EXPECT_EQ(r.product_name, "unchanged");
  }

  product_version_info back;
  ASSERT_TRUE(back.from_installer_name(beta.get_installer_base_name()));
  EXPECT_EQ(back.get_installer_file_name(), beta.get_installer_file_name());
}

TEST(product_version_info_test, product_lines_and_build_order) {
  EXPECT_FALSE(make("k", 11, 5, 1).is_same_product(make("k", 12, 5, 1)));  // releases of different majors
  EXPECT_TRUE(make("k", 11, 4, 1).is_same_product(make("k", 12, 6, 1)));   // betas
  EXPECT_FALSE(make("k", 11, 5, 1).is_same_product(make("k", 11, 5, 1, product_version_info::flag_vask)));
  EXPECT_FALSE(make("k", 11, 5, 1).is_same_product(make("j", 11, 5, 1)));

  const auto m = make("k", 11, 5, 7, product_version_info::flag_m_build);
  const auto plain = make("k", 11, 5, 7);
  EXPECT_TRUE(plain < m);
  EXPECT_FALSE(m < plain);
  EXPECT_TRUE(m.is_newer_than(plain));
  EXPECT_TRUE(make("k", 11, 5, 7, 0, "a") < make("k", 11, 5, 7, 0, "b"));
  EXPECT_FALSE(make("k", 11, 5, 7, 0, "a") < make("k", 11, 5, 7, 0, "a"));
  EXPECT_TRUE(make("k", 11, 5, 8).is_newer_than(make("k", 11, 5, 7)));
  EXPECT_FALSE(make("k", 11, 5, 7).is_newer_than(make("k", 11, 5, 8)));
  auto dated = plain;
  dated.build_date = date_time(2025, 1, 1);
  EXPECT_TRUE(plain < dated);  // year 1 before 2025
  EXPECT_TRUE(make("k", 11, 5, 7) < make("k", 11, 7, 1));
}

TEST(product_version_info_test, json_round_trip_and_bad_types) {
  auto v = make("kaveli", 11, 5, 13437, 3, "nightly");
  v.build_date = date_time(2025, 7, 10);
  nlohmann::json j;
  v.to_json(j);
  EXPECT_EQ(j["version"]["build"], 13437);
  product_version_info r;
  r.from_json(j);
  EXPECT_EQ(r.get_installer_file_name(), v.get_installer_file_name());
  EXPECT_EQ(r.build_date, v.build_date);

  nlohmann::json plain;
  make("k", 1, 1, 1).to_json(plain);
  EXPECT_FALSE(plain.contains("build_date"));
  EXPECT_FALSE(plain.contains("build_info"));

  ulra::test::report_capture capture;
  product_version_info bad = v;
  bad.from_json(
      nlohmann::json::parse(R"({"product_name": 5, "flags": "x", "build_info": 3, "version": {"major": 2}})"));
  EXPECT_EQ(bad.product_name, "");
  EXPECT_EQ(bad.flags, 0);
  EXPECT_EQ(bad.build_info, "nightly");     // kept
  EXPECT_EQ(bad.build_date, v.build_date);  // missing: kept
  EXPECT_EQ(bad.version.major, 2);
  EXPECT_EQ(bad.version.minor, 0);
  ASSERT_EQ(capture.messages().size(), 3u);
  EXPECT_EQ(capture.messages()[0].rfind("Exception caught while getting value for key 'product_name' ", 0), 0u);
}

}  // namespace
