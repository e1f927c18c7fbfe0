#include "ulra/xml_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "support/report_capture.h"
#include "ulra/string_utils.h"

namespace xu = ulra::xml_utils;
using ulra::test::report_capture;

namespace {

struct color {  // a compound value with its own writer and reader
  int r = 0;
  int g = 0;
};
std::ostream& operator<<(std::ostream& os, const color& c) {
  xu::xml_writer(os).write("r", c.r).write("g", c.g);
  return os;
}

template <class T>
std::string written(const T& value, const char* name = "id") {
  std::ostringstream os;
  xu::xml_writer(os).write(name, value);
  return os.str();
}

}  // namespace

TEST(xml_utils_tags, builders) {
  EXPECT_EQ(xu::get_open_tag("id"), "<id>");
  EXPECT_EQ(xu::get_close_tag("id"), "</id>");
  EXPECT_EQ(xu::get_close_tag_line("id"), "</id>\n");
}

TEST(xml_writer, element_frame_for_each_kind) {
  EXPECT_EQ(written(7), "<id>\n7\n</id>\n");
  EXPECT_EQ(written(-7), "<id>\n-7\n</id>\n");
  EXPECT_EQ(written(std::int64_t{1} << 40), "<id>\n1099511627776\n</id>\n");
  EXPECT_EQ(written(true), "<id>\n1\n</id>\n");
  EXPECT_EQ(written(false), "<id>\n0\n</id>\n");
  EXPECT_EQ(written(std::string("a b")), "<id>\na b\n</id>\n");
  // A compound value's writer ends with a line break: a blank line follows.
  EXPECT_EQ(written(color{1, 2}, "c"), "<c>\n<r>\n1\n</r>\n<g>\n2\n</g>\n\n</c>\n");
  // Containers are repeated elements, without a wrapper.
  EXPECT_EQ(written(std::vector<int>{1, 2}, "v"), "<v>\n1\n</v>\n<v>\n2\n</v>\n");
}

TEST(xml_writer, escapes_only_lt_amp_and_line_break) {
  EXPECT_EQ(written(std::string("a<b&c\nd>e \"f' g")), "<id>\na&lt;b&amp;c&#xA;d>e \"f' g\n</id>\n");
  std::ostringstream os;
  xu::xml_writer(os).write_text("<&\n");
  EXPECT_EQ(os.str(), "&lt;&amp;&#xA;");
  EXPECT_EQ(xu::escape_text("x<y"), "x&lt;y");
}

// Saved numbers use the shortest text that reads back to the same value
// (rather than six significant digits, which lost precision).
TEST(xml_writer, doubles_are_shortest_round_trip_text) {
  EXPECT_EQ(written(0.1234567), "<id>\n0.1234567\n</id>\n");
  EXPECT_EQ(written(0.1), "<id>\n0.1\n</id>\n");
  EXPECT_EQ(written(0.1f), "<id>\n0.1\n</id>\n");
  EXPECT_EQ(xu::format_number(1e6), "1e+06");
  EXPECT_EQ(xu::format_number(2.0), "2");

  const double values[] = {0.1234567,
                           1.0 / 3.0,
                           -2.5e-300,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           123456789.125,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double v : values) {
    std::istringstream is(written(v));
    std::string open;
    is >> open;
    double back = 0;
    report_capture reports;
    xu::read_value(is, "id", back);
    EXPECT_EQ(back, v) << xu::format_number(v);
    EXPECT_EQ(reports.asserts().size(), 0u);
  }
  std::istringstream nan_text(written(std::nan("")));
  std::string open;
  double back = 0;
  nan_text >> open;
  xu::read_value(nan_text, "id", back);
  EXPECT_TRUE(std::isnan(back));
  EXPECT_FALSE(nan_text.fail());
}

TEST(xml_utils_components, non_finite_components_are_written_as_zero) {
  std::ostringstream os;
  xu::write_vector2(os, std::numeric_limits<double>::infinity(), std::nan(""));
  EXPECT_EQ(os.str(), "0 0");
  std::ostringstream os3;
  xu::write_vector3(os3, 1.5, -0.25, 3);
  EXPECT_EQ(os3.str(), "1.5 -0.25 3");
}

TEST(xml_utils_read_value, int_with_any_whitespace_and_checked_close) {
  for (const char* text : {"42 </id>", "\n42\n</id>\n", "  \t42 \n\n  </id>"}) {
    std::istringstream is(text);
    int v = 0;
    report_capture reports;
    xu::read_value(is, "id", v);
    EXPECT_EQ(v, 42) << text;
    EXPECT_EQ(reports.asserts().size(), 0u) << text;
  }
  std::istringstream wrong("42 </other>");
  int v = 0;
  report_capture reports;
  xu::read_value(wrong, "id", v);
  EXPECT_EQ(v, 42);
  ASSERT_EQ(reports.asserts().size(), 1u);
  EXPECT_EQ(reports.asserts()[0].expression, "get_close_tag( tag) == closing_tag");
}

TEST(xml_utils_read_value, text_bool_and_enum) {
  report_capture reports;
  std::istringstream two_words("first second </id>");
  std::string text;
  xu::read_value(two_words, "id", text);
  EXPECT_EQ(text, "first");
  EXPECT_EQ(reports.asserts().size(), 1u);  // the second word was taken for the closing tag

  reports.clear();
  std::istringstream word_true("true </id>");
  bool flag = true;
  xu::read_value(word_true, "id", flag);
  EXPECT_TRUE(word_true.fail());
  EXPECT_EQ(reports.asserts().size(), 1u);

  enum class mode : std::int32_t { a = 0, b = 7 };
  reports.clear();
  std::istringstream enum_text("7 </id>");
  mode m = mode::a;
  xu::read_value(enum_text, "id", m);
  EXPECT_EQ(m, mode::b);
  EXPECT_EQ(reports.asserts().size(), 0u);
}

TEST(xml_utils_read_value, reads_six_digit_and_exponent_forms) {
  struct {
    const char* text;
    double expected;
  } cases[] = {
      {"0.123457 </id>", 0.123457}, {"1e+06 </id>", 1e6}, {"-2.5E-3 </id>", -2.5e-3}, {"-inf </id>", -INFINITY}};
  for (const auto& c : cases) {
    std::istringstream is(c.text);
    double v = 0;
    report_capture reports;
    xu::read_value(is, "id", v);
    EXPECT_EQ(v, c.expected) << c.text;
    EXPECT_EQ(reports.asserts().size(), 0u) << c.text;
  }
  std::istringstream junk("abc </id>");
  double v = 5;
  report_capture reports;
  xu::read_value(junk, "id", v);
  EXPECT_TRUE(junk.fail());
  EXPECT_EQ(v, 0.0);
}

TEST(xml_utils_read_value, tracked_values_flag_only_changes) {
  struct {
    double held;
    const char* text;
    double expected;
    bool changed;
  } cases[] = {{1.5, "1.5 </t>", 1.5, false}, {1.5, "2 </t>", 2.0, true}, {std::nan(""), "0 </t>", 0.0, true}};
  for (const auto& c : cases) {
    xu::tracked_value<double> tracked{c.held, false};
    std::istringstream is(c.text);
    xu::read_value(is, "t", tracked);
    EXPECT_EQ(tracked.value, c.expected) << c.text;
    EXPECT_EQ(tracked.changed, c.changed) << c.text;
  }
  xu::tracked_value<std::int64_t> big{5, false};
  std::istringstream same("5 </t>");
  xu::read_value(same, "t", big);
  EXPECT_FALSE(big.changed);
}

TEST(xml_utils_read_until_close_tag, line_blocks) {
  struct {
    const char* text;
    const char* expected;
    std::size_t reports;
  } cases[] = {
      {"\nhello world\n</b>\nafter", "hello world", 0},
      {"\nline one\nline two\n</b>\n", "line one\nline two", 0},
      {"\n\n</b>\n", "", 0},
      {"\n  padded  \n</b>\n", "  padded  ", 0},
      {"\nwindows line\r\n</b>\r\n", "windows line", 0},
      // A closing tag with a trailing space is not recognised: the block runs
      // to the end of the stream, which is reported.
      {"\nvalue\n</b> \nmore\n", "value\n</b> \nmore", 1},
      {"", "", 1},
  };
  for (const auto& c : cases) {
    std::istringstream is(c.text);
    report_capture reports;
    EXPECT_EQ(ulra::string_utils::read_until_close_tag(is, "</b>"), c.expected) << c.text;
    EXPECT_EQ(reports.asserts().size(), c.reports) << c.text;
    if (c.reports) {
      EXPECT_EQ(reports.asserts()[0].expression, "token == close_tag");
    }
  }
  std::istringstream rest("\nv\n</b>\nafter");
  xu::read_until_close_tag(rest, "</b>");
  EXPECT_EQ(xu::read_token(rest), "after");
}

TEST(xml_utils_unescape, decodes_escapes_and_stops_at_next_tag) {
  struct {
    const char* text;
    const char* expected;
    const char* left;
  } cases[] = {
      {"\na&lt;b&amp;c&#xA;d\n</t>", "a<b&c\nd", "</t>"},
      {"AT&T &l &am &#x; &&lt;<x>", "AT&T &l &am &#x; &<", "<x>"},
      {"runs to the end &amp", "runs to the end &amp", ""},
  };
  for (const auto& c : cases) {
    std::istringstream is(c.text);
    EXPECT_EQ(xu::unescape_text(is), c.expected) << c.text;
    is.clear();
    std::string left((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    EXPECT_EQ(left, c.left) << c.text;
  }
  std::string original = "x < y && z\n>\n";
  std::istringstream round(xu::escape_text(original));
  EXPECT_EQ(xu::unescape_text(round), original);
}

TEST(xml_utils_element_reader, word_loop_reads_known_children_and_skips_others) {
  int id = 0;
  std::string name;
  double gain = 0;
  xu::element_reader reader("item");
  reader.bind("id", id).bind("name", name).bind("gain", gain);

  std::istringstream is(
      "<item>\n<id>\n3\n</id>\n<unknown>\n99\n</unknown>\n<name> lamp </name> <gain>\n0.5\n</gain>\n</item>\nnext");
  report_capture reports;
  EXPECT_TRUE(reader.read(is));
  EXPECT_EQ(id, 3);
  EXPECT_EQ(name, "lamp");
  EXPECT_EQ(gain, 0.5);
  EXPECT_EQ(reports.asserts().size(), 0u);
  EXPECT_EQ(xu::read_token(is), "next");
}

TEST(xml_utils_element_reader, absent_element_restores_the_exact_position) {
  int id = 1;
  xu::element_reader reader("item");
  reader.bind("id", id);
  std::istringstream is("  <other>\n<id>\n5\n</id>\n</other>\n");
  EXPECT_FALSE(reader.read(is));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(is.tellg(), 0);
  EXPECT_EQ(xu::read_token(is), "<other>");
}

TEST(xml_utils_element_reader, reports_wrong_child_close_and_missing_close) {
  int id = 0;
  xu::element_reader reader("item");
  reader.bind("id", id);
  std::istringstream is("<item> <id> 4 </wrong> ");
  report_capture reports;
  EXPECT_TRUE(reader.read(is));
  EXPECT_EQ(id, 4);
  EXPECT_EQ(reports.expressions(), (std::vector<std::string>{"token == \"</id>\"", "token == \"</item>\""}));

  // A failed extraction ends the loop; the object keeps what it had.
  id = 9;
  std::istringstream bad("<item> <id> x </id> </item>");
  reports.clear();
  reader.read(bad);
  EXPECT_EQ(id, 0);  // as the stream's own extraction leaves it
  EXPECT_EQ(reports.asserts().size(), 2u);
}

TEST(xml_utils_element_reader, nested_elements_through_their_own_reader) {
  int inner = 0;
  xu::element_reader child("child");
  child.bind("v", inner);
  int outer = 0;
  xu::element_reader parent("parent");
  parent.bind("v", outer).on_element("child", [&child](std::istream& is) { child.read(is); });
  std::istringstream is("<parent> <child> <v> 2 </v> </child> <v> 1 </v> </parent>");
  report_capture reports;
  EXPECT_TRUE(parent.read(is));
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(reports.asserts().size(), 0u);

  // A reader that consumes nothing does not stall the loop.
  xu::element_reader lazy("parent");
  lazy.on_element("child", [](std::istream&) {});
  std::istringstream again("<parent> <child> </child> </parent>");
  EXPECT_TRUE(lazy.read(again));
}
