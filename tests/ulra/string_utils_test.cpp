#include "ulra/string_utils.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "support/scoped_setting.h"
#include "ulra/timing/time.h"

namespace su = ulra::string_utils;

TEST(string_utils_format, short_and_long_results) {
  EXPECT_EQ(su::format("%d-%s", 42, "x"), "42-x");
  const std::string s127(127, 'a');
  const std::string s128(128, 'b');
  const std::string s1000(1000, 'c');
  EXPECT_EQ(su::format("%s", s127.c_str()), s127);
  EXPECT_EQ(su::format("%s", s128.c_str()), s128);
  EXPECT_EQ(su::format("<%s>", s1000.c_str()), "<" + s1000 + ">");
  EXPECT_EQ(su::ip_to_string(0xC0A80002u), "192.168.0.2");
  EXPECT_EQ(su::ip_to_string(0u), "0.0.0.0");
}

TEST(string_utils_split, delimiters_dropped_or_kept) {
  using v = std::vector<std::string>;
  EXPECT_EQ(su::split(",a,,b,", ','), (v{"a", "b"}));
  EXPECT_EQ(su::split(",a,,b,", ',', true), (v{",", "a,", ",", "b,"}));
  EXPECT_EQ(su::split("a,b", ',', true), (v{"a,", "b"}));
  EXPECT_TRUE(su::split("", ',').empty());
  EXPECT_TRUE(su::split(",,,", ',').empty());
}

TEST(string_utils_numbers, to_string_general_and_fixed) {
  EXPECT_EQ(su::to_string(1000000.0), "1e+06");
  EXPECT_EQ(su::to_string(0.1234567), "0.123457");
  EXPECT_EQ(su::to_string(std::uint16_t{65535}), "65535");
  EXPECT_EQ(su::to_string(-12), "-12");

  const double inf = std::numeric_limits<double>::infinity();
  struct {
    double value;
    int decimals;
    const char* expected;
  } cases[] = {
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.125, 2, "0.12"},
      {1.005, 2, "1.00"},  // the nearest double lies below 1.005
      {-0.0, 2, "-0.00"},
      {-inf, 2, "-inf"},
      {inf, 3, "inf"},
      {1.0 / 3.0, -1, "0.333333"},
      {-1234.5678, 1, "-1234.6"},
      {std::bit_cast<double>(0xFFF8000000000000ull), 2, "-nan(ind)"},
      {std::bit_cast<double>(0x7FF8000000000000ull), 2, "nan"},
      {std::bit_cast<double>(0x7FF0000000000001ull), 2, "nan(snan)"},
      {std::bit_cast<double>(0xFFF8000000000001ull), 2, "-nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(su::to_string(c.value, c.decimals), c.expected) << c.expected;

  EXPECT_EQ(su::from_string<std::uint16_t>(" 123x"), 123);
  EXPECT_EQ(su::from_string<std::uint64_t>("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(su::from_string<std::uint64_t>("abc"), 0u);
}

TEST(string_utils_paths, file_names_extensions_and_folders) {
  struct {
    const char* path;
    bool keep;
    const char* expected;
  } names[] = {
      {"/media/clips/intro.mov", false, "intro"},
      {"/media/clips/intro.mov", true, "intro.mov"},
      {"C:\\shows\\main.show", false, "main"},
      {"/media/v1.2/readme", false, "v1"},  // cut at the folder's dot before the folder is removed
      {"/media/clips/", true, ""},
      {"plain", false, "plain"},
  };
  for (const auto& n : names) {
    EXPECT_EQ(su::get_file_name(n.path, n.keep), n.expected) << n.path;
    EXPECT_EQ(su::remove_extension(n.path, n.keep), n.expected) << n.path;
  }
  EXPECT_EQ(su::get_extension("a/b.c/clip.MOV"), ".MOV");
  EXPECT_EQ(su::get_extension("noext"), "");
  EXPECT_EQ(su::find_last_separator("a\\b/c"), 3u);
  EXPECT_EQ(su::find_last_separator("abc"), std::string::npos);
  EXPECT_EQ(su::get_folder("a/b\\c.txt"), "a/b");
  EXPECT_EQ(su::get_folder("c.txt"), "c.txt");

  std::string parent = "unchanged";
  EXPECT_TRUE(su::get_parent_folder("/data/shows/main//", parent));
  EXPECT_EQ(parent, "/data/shows");
  parent = "unchanged";
  EXPECT_FALSE(su::get_parent_folder("/a", parent));
  EXPECT_FALSE(su::get_parent_folder("ab", parent));
  EXPECT_EQ(parent, "unchanged");
}

TEST(string_utils_paths, join_path_puts_exactly_one_separator) {
  EXPECT_EQ(su::join_path("/data/shows", "main", ".show"), "/data/shows/main.show");
  EXPECT_EQ(su::join_path("/data/shows//\\", "main", ".show"), "/data/shows/main.show");
  EXPECT_EQ(su::join_path("", "main", ".show"), "main.show");
  EXPECT_EQ(su::join_path("/data", "main", ""), "/data/main");
}

TEST(string_utils_text, replace_all_and_to_lower) {
  EXPECT_EQ(su::replace_all("a.b.c", ".", ".."), "a..b..c");  // terminates; inserted text not searched
  EXPECT_EQ(su::replace_all("aaa", "aa", "b"), "ba");
  EXPECT_EQ(su::replace_all("abc", "", "x"), "abc");
  EXPECT_EQ(su::to_lower("MiXeD 123 \xC4"), "mixed 123 \xC4");
}

TEST(string_utils_text, natural_compare_order) {
  struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"clip2", "clip10", -1}, {"Clip", "cLIP", 0},   {"take007", "take7", 0},   {"abc", "abcd", -1},
      {"abcd", "abc", 1},      {"", "", 0},           {"n1", "n4000000000", -1}, {"n4000000000", "n1", 1},
      {"a1b", "a1c", -1},      {"1", "a", '1' - 'a'},
  };
  for (const auto& c : cases) {
    int r = su::natural_compare(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), (c.sign > 0) - (c.sign < 0)) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(su::natural_less("clip9", "clip10"));
  EXPECT_FALSE(su::natural_less("clip10", "clip9"));
}

TEST(string_utils_text, matches_words) {
  EXPECT_TRUE(su::matches_words("anything", ""));
  EXPECT_TRUE(su::matches_words("anything", "   "));
  EXPECT_TRUE(su::matches_words("Main Stage Left", "stage LEFT"));
  EXPECT_FALSE(su::matches_words("Main Stage Left", "stage right"));
  EXPECT_TRUE(su::matches_words("Main Stage Left", "stage right", false));
  EXPECT_TRUE(su::contains_words("projector-3", "lamp,PROJECTOR", false, ','));
  EXPECT_FALSE(su::contains_words("projector-3", "lamp,beam", false, ','));
}

TEST(string_utils_time, timecode_texts) {
  using ulra::timing::time;
  auto rate = ulra::test::scoped_swap(ulra::timing::set_default_frame_rate, std::int64_t{25000});
  struct {
    const char* text;
    time expected;
  } cases[] = {
      {"10:5", time(0, 0, 10, 5)}, {"1234", time(0, 0, 12, 34)},  {"1:02:03:04", time(1, 2, 3, 4)},
      {"2:3:4", time(0, 2, 3, 4)}, {"1020304", time(1, 2, 3, 4)}, {"x:-5", time(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    time t(123.0);
    EXPECT_TRUE(su::to_time(c.text, t)) << c.text;
    EXPECT_EQ(t.microseconds(), c.expected.microseconds()) << c.text;
  }
  time t(time(0, 0, 5, 0));
  EXPECT_TRUE(su::to_time("+00:00:01:00", t));
  EXPECT_EQ(t.microseconds(), time(0, 0, 6, 0).microseconds());
  EXPECT_TRUE(su::to_time("-1:00", t));
  EXPECT_EQ(t.microseconds(), time(0, 0, 5, 0).microseconds());
  EXPECT_TRUE(su::to_time("-", t));
  EXPECT_EQ(t.microseconds(), time(0, 0, 5, 0).microseconds());
  EXPECT_FALSE(su::to_time("", t));
  EXPECT_EQ(t.microseconds(), time(0, 0, 5, 0).microseconds());
}
