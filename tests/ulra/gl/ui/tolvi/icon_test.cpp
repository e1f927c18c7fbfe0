#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/icon.h"

namespace ulra::tolvi::test {
namespace {

using icon_test = tolvi_test;

TEST_F(icon_test, keep_aspect_fits_and_centres_the_texture) {
  struct row {
    float w, h, tw, th;
    std::array<float, 4> expected;
  };
  const std::vector<row> rows = {
      {100, 100, 200, 100, {0, 25, 100, 50}},   // wide into square
      {100, 100, 100, 200, {25, 0, 50, 100}},   // tall into square
      {200, 50, 100, 100, {75, 0, 50, 50}},     // square into a wide strip
      {50, 200, 100, 100, {0, 75, 50, 50}},     // square into a tall strip
      {100, 100, 0, 0, {0, 0, 100, 100}},       // no texture size: the whole item
  };
  for (const row& r : rows) {
    EXPECT_EQ(icon::fitted_rectangle(r.w, r.h, r.tw, r.th), r.expected) << r.w << "x" << r.h << " " << r.tw << "x" << r.th;
  }
}

TEST_F(icon_test, a_new_icon_or_an_empty_provider_has_no_picture) {
  icon i("cue.png", 5);
  EXPECT_FALSE(i.has_picture());
  i.set_texture_provider([] { return nullptr; });
  EXPECT_FALSE(i.has_picture());
}

TEST_F(icon_test, the_state_round_trips_and_other_elements_stay) {
  icon i("Logo", 29);
  i.set_size(48, 32);
  std::ostringstream os;
  i.write_xml(os);
  EXPECT_EQ(os.str().rfind("<icon>\n<icon_item> <item>\n", 0), 0u);
  EXPECT_NE(os.str().find(" </icon_item> </icon>\n"), std::string::npos);

  ::ulra::test::report_capture capture;
  icon back("", invalid_id);
  std::istringstream in(os.str() + "<line> </line>");
  back.read_xml(in);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(back.get_label(), "Logo");
  EXPECT_EQ(back.get_size(), (ivec2{48, 32}));
  // A second read meets another element and leaves it.
  back.read_xml(in);
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<line>");

  std::istringstream truncated("<icon> <icon_item> <item> <id> 3 </id> </item> </icon_item>");
  icon damaged("", invalid_id);
  damaged.read_xml(truncated);
  EXPECT_FALSE(capture.asserts().empty());
  EXPECT_EQ(damaged.get_id(), 3);
}

}  // namespace
}  // namespace ulra::tolvi::test
