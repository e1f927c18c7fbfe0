#include "ulra/timing_tags.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "support/report_capture.h"
#include "ulra/xml_utils.h"

namespace ulra::timing {
namespace {

using ulra::test::report_capture;

time at_rate(double usec, std::int64_t rate) {
  time t(usec);
  t.set_frame_rate(rate);
  return t;
}

TEST(time_tags, writes_microseconds_only_with_32_digits) {
  std::ostringstream out;
  write_tag(out, at_rate(1'500'000.0, 25000));
  EXPECT_EQ(out.str(), "<time>\n<usec> 1500000 </usec>\n</time>\n");
  out.str("");
  write_tag(out, time(0.1));
  EXPECT_EQ(out.str(), "<time>\n<usec> 0.10000000000000000555111512312578 </usec>\n</time>\n");
}

TEST(time_tags, round_trip_keeps_the_reader_rate) {
  report_capture capture;
  for (double usec : {0.0, -3'723'500'000.25, 1e-7, 1.0 / 3.0, 9.0e18, std::numeric_limits<double>::infinity()}) {
    std::stringstream io;
    write_tag(io, at_rate(usec, 60000));
    time back = at_rate(42.0, 25000);
    ASSERT_TRUE(read_tag(io, back));
    EXPECT_EQ(back.microseconds(), usec);
    EXPECT_EQ(back.frame_rate(), 25000);
  }
  EXPECT_TRUE(capture.asserts().empty());
}

TEST(time_tags, reads_frames_and_skips_unknown_children) {
  report_capture capture;
  std::istringstream in("<time>\n<rate> 7 </rate>\n<time_frame> 50 </time_frame>\n</time>\nnext");
  time t = at_rate(0.0, 25000);
  ASSERT_TRUE(read_tag(in, t));
  EXPECT_EQ(t.microseconds(), 2'000'000.0);
  EXPECT_EQ(xml_utils::read_token(in), "next");
  EXPECT_TRUE(capture.asserts().empty());
}

TEST(time_tags, absent_element_leaves_value_and_stream_position) {
  std::istringstream in("<other>\n1\n</other>\n");
  time t = at_rate(5.0, 25000);
  EXPECT_FALSE(read_tag(in, t));
  EXPECT_EQ(t.microseconds(), 5.0);
  EXPECT_EQ(xml_utils::read_token(in), "<other>");
}

TEST(time_tags, malformed_elements_are_reported_and_reading_goes_on) {
  report_capture capture;
  {
    std::istringstream in("<time> <usec> 1500000 </usc> </time>");
    time t;
    EXPECT_TRUE(read_tag(in, t));
    EXPECT_EQ(t.microseconds(), 1'500'000.0);
    ASSERT_EQ(capture.asserts().size(), 1u);
    EXPECT_EQ(capture.asserts()[0].expression, "token == \"</usec>\"");
  }
  capture.clear();
  {
    std::istringstream in("<time> <time_frame> 5 </time_frame>");  // truncated
    time t;
    EXPECT_TRUE(read_tag(in, t));
    ASSERT_EQ(capture.asserts().size(), 1u);
    EXPECT_EQ(capture.asserts()[0].expression, "token == \"</time>\"");
  }
  capture.clear();
  {
    std::istringstream in("<time> <usec> abc </usec> </time>");
    time t(7.0);
    EXPECT_TRUE(read_tag(in, t));
    EXPECT_EQ(t.microseconds(), 7.0);  // nothing read, nothing lost
    EXPECT_FALSE(capture.asserts().empty());
  }
}

// The shapes the framework's element writer and reader give the two types:
// a date stamp is a plain value, a time value a nested element.
TEST(time_tags, both_types_work_with_the_element_writer_and_reader) {
  const date_time stamp(2025, 7, 10, 4, 13, 5, 9, 250);
  std::stringstream io;
  xml_utils::xml_writer(io).write("time", stamp).write("start", at_rate(40'000.0, 25000));
  EXPECT_EQ(io.str(),
            "<time>\n2025 7 4 10 13 5 9 250\n</time>\n"
            "<start>\n<time>\n<usec> 40000 </usec>\n</time>\n\n</start>\n");

  report_capture capture;
  io.str("<record>\n" + io.str() + "</record>\n");
  date_time stamp_back;
  time start_back;
  xml_utils::element_reader reader("record");
  reader.bind("time", stamp_back).bind("start", start_back);
  ASSERT_TRUE(reader.read(io));
  EXPECT_TRUE(stamp_back == stamp);
  EXPECT_EQ(start_back.microseconds(), 40'000.0);
  EXPECT_TRUE(capture.asserts().empty());
}

}  // namespace
}  // namespace ulra::timing
