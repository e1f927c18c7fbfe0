#include "ulra/jsonable.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/log_capture.h"

namespace {

struct point : ulra::jsonable {
  std::int32_t x = 0;
  void from_json(const nlohmann::json& v) override { x = get_value<std::int32_t>(v, "x"); }
  void to_json(nlohmann::json& v) const override { v["x"] = x; }
};

const nlohmann::json sample = nlohmann::json::parse(
    R"({"text":"t","float":-3.9,"big":5000000000,"flag":true,"list":[{"x":1},{"x":2}],"word":"q"})");

TEST(jsonable, get_value_converts_numbers_and_lists) {
  ulra::test::log_capture capture;
  EXPECT_EQ(ulra::jsonable::get_value<std::string>(sample, "text"), "t");
  EXPECT_EQ(ulra::jsonable::get_value<std::int32_t>(sample, "float"), -3);  // truncated
  EXPECT_EQ(ulra::jsonable::get_value<std::int64_t>(sample, "big"), 5000000000LL);
  EXPECT_EQ(ulra::jsonable::get_value<std::int32_t>(sample, "flag"), 1);
  const auto list = ulra::jsonable::get_value<std::vector<point>>(sample, "list");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].x, 2);
  EXPECT_EQ(ulra::jsonable::get_value<std::string>(sample, "missing"), "");  // silently
  EXPECT_TRUE(capture.empty());
}

TEST(jsonable, wrong_types_are_reported_and_give_the_default) {
  struct row {
    const char* key;
    bool is_list;
  };
  for (const row r : {row{"word", false}, row{"text", true}}) {
    ulra::test::log_capture capture;
    if (r.is_list)
      EXPECT_TRUE(ulra::jsonable::get_value<std::vector<point>>(sample, r.key).empty());
    else
      EXPECT_EQ(ulra::jsonable::get_value<std::int64_t>(sample, r.key), 0);
    const auto m = capture.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(m[0].find("\nAssertion: false\nMsg: Exception caught while getting value for key '" +
                        std::string(r.key) + "' "),
              std::string::npos)
        << m[0];
  }
  ulra::test::log_capture capture;
  EXPECT_EQ(ulra::jsonable::get_value<std::string>(nlohmann::json::array(), "text"), "");  // not an object
  EXPECT_EQ(capture.size(), 1u);
}

// A floating value the integer cannot hold would otherwise be converted with
// an undefined result.
TEST(jsonable, floating_values_out_of_range_are_reported_and_give_the_default) {
  const auto huge = nlohmann::json::parse(R"({"a":1e300,"b":-3e9,"c":9.3e18})");
  ulra::test::log_capture capture;
  EXPECT_EQ(ulra::jsonable::get_value<std::int32_t>(huge, "a"), 0);
  EXPECT_EQ(ulra::jsonable::get_value<std::int32_t>(huge, "b"), 0);
  EXPECT_EQ(ulra::jsonable::get_value<std::int64_t>(huge, "c"), 0);
  EXPECT_EQ(ulra::jsonable::get_value<std::int64_t>(huge, "b"), -3000000000LL);  // fits 64 bits
  EXPECT_EQ(capture.size(), 3u);
}

}  // namespace
