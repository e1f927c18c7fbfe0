#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/status_bar.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::test {
namespace {

class StatusBarTest : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_event_callback([this](const event& e) { events_.push_back(e); });
  }
  std::vector<event> delivered() {
    root()->process_events();
    return events_;
  }
  std::vector<event> events_;
};

TEST_F(StatusBarTest, BuildsThreeFieldsAndTwoLinesSharingTheWidth) {
  status_bar bar("status", 5);
  EXPECT_EQ(bar.get_type(), 31);
  EXPECT_EQ(bar.get_height(), 16);
  EXPECT_FLOAT_EQ(bar.get_fade(), 0.3f);
  const std::vector<item*> children = bar.get_items();
  ASSERT_EQ(children.size(), 5u);
  const std::vector<item*> order{bar.get_field(0), bar.get_separator(0), bar.get_field(1), bar.get_separator(1),
                                 bar.get_field(2)};
  EXPECT_EQ(children, order);
  for (item* child : children) {
    EXPECT_EQ(child->get_id(), invalid_id);
    EXPECT_FALSE(child->accepts_focus());
  }
  EXPECT_TRUE(bar.get_separator(1)->is_vertical());
  EXPECT_FLOAT_EQ(bar.get_separator(1)->get_line_width(), 2.0f);
  EXPECT_EQ(bar.get_separator(1)->get_size(), (ivec2{2, 14}));

  struct layout_case {
    std::int32_t width;
    std::int32_t widths[3];
    std::int32_t xs[3];
  };
  const layout_case cases[] = {{220, {40, 120, 40}, {0, 45, 170}}, {520, {100, 300, 100}, {0, 105, 410}}};
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.width);
    bar.resize({c.width, 16});
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bar.get_field(i)->get_size(), (ivec2{c.widths[i], 12}));
      EXPECT_EQ(bar.get_field(i)->get_position().x, c.xs[i]);
      EXPECT_EQ(bar.get_field(i)->get_placement(), 0);
    }
    // Each line overlays the first pixels of the field after it.
    EXPECT_EQ(bar.get_separator(0)->get_position(), (ivec2{c.xs[1], 1}));
    EXPECT_EQ(bar.get_separator(1)->get_position(), (ivec2{c.xs[2], 1}));
  }
  // Texts keep the fields where the layout put them.
  bar.set_left_text("Show: opening night");
  bar.set_right_text("25 fps");
  EXPECT_EQ(bar.get_field(0)->get_size(), (ivec2{100, 12}));
  EXPECT_EQ(bar.get_right_text(), "25 fps");

  bar.set_field_shares(1.0f, 1.0f, 2.0f);
  EXPECT_EQ(bar.get_field(2)->get_width(), 250);
  ulra::test::report_capture reports;
  bar.set_field_shares(0.0f, 0.0f, 0.0f);
  bar.set_field_shares(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f);
  bar.set_field_shares(-1.0f, 1.0f, 1.0f);
  EXPECT_EQ(reports.asserts().size(), 3u);
  EXPECT_EQ(bar.get_field(2)->get_width(), 250);
}

TEST_F(StatusBarTest, FadesWhileThePointerIsElsewhere) {
  status_bar bar("status", 5);
  bar.on_mouse_enter();
  EXPECT_FLOAT_EQ(bar.get_fade(), 1.0f);
  bar.on_mouse_leave();
  EXPECT_FLOAT_EQ(bar.get_fade(), 0.3f);
  bar.set_fade_when_idle(false);
  EXPECT_FLOAT_EQ(bar.get_fade(), 1.0f);
  bar.on_mouse_enter();
  bar.on_mouse_leave();
  EXPECT_FLOAT_EQ(bar.get_fade(), 1.0f);
}

TEST_F(StatusBarTest, ADoubleClickReportsTheFieldUnderThePointer) {
  status_bar bar("status", 5);
  bar.resize({220, 16});
  struct click_case {
    std::int32_t x;
    std::int32_t field;
  };
  // Fields at [0, 40], [45, 165], [170, 210]; both edges count.
  const click_case cases[] = {{0, 0}, {40, 0}, {42, -1}, {45, 1}, {165, 1}, {168, -1}, {210, 2}, {215, -1}};
  for (const click_case& c : cases) {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(pointer_code::double_click);
    e.pointer_button = 0;
    e.local_position = {c.x, 8};
    EXPECT_TRUE(bar.on_mouse(e));
  }
  mouse_event other;
  other.pointer_state = static_cast<std::int32_t>(pointer_code::press);
  other.pointer_button = 0;
  EXPECT_FALSE(bar.on_mouse(other));
  other.pointer_state = static_cast<std::int32_t>(pointer_code::double_click);
  other.pointer_button = 2;
  EXPECT_FALSE(bar.on_mouse(other));
  const std::vector<event> got = delivered();
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].type, 31);
    EXPECT_EQ(got[i].id, 5);
    EXPECT_EQ(got[i].event_type, 0);
    EXPECT_EQ(got[i].i_value, cases[i].field) << cases[i].x;
  }
}

TEST_F(StatusBarTest, TheRootPlacesTheBarWritesItsCentreAndRoutesClicksOnFieldsToIt) {
  root()->set_window_size(520, 300);
  auto* bar = new status_bar("status", 5);
  root()->set_status_bar(bar);
  EXPECT_EQ(bar->get_position(), (ivec2{0, 284}));
  EXPECT_EQ(bar->get_field(1)->get_width(), 300);
  root()->set_status_text("Cue 12 running");
  EXPECT_EQ(bar->get_centre_text(), "Cue 12 running");
  EXPECT_EQ(bar->get_left_text(), "");

  // A double click on the centre field reaches the bar through the field.
  root()->on_mouse(200, 290, 0, 0);
  root()->on_mouse(200, 290, 0, 1);
  root()->on_mouse(200, 290, 0, 4);
  const std::vector<event> got = delivered();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().type, 31);
  EXPECT_EQ(got.back().i_value, 1);

  // Another kind of bar keeps the old behaviour: its first label.
  auto* plain = new widget("plain", 6, true, false, true);
  auto* field = new label("", 7);
  plain->add_item(field);
  root()->set_status_bar(plain);
  root()->set_status_text("ready");
  EXPECT_EQ(field->get_label(), "ready");
}

TEST_F(StatusBarTest, ReadingASavedElementKeepsTheBarsOwnFields) {
  status_bar saved("status", 5);
  saved.resize({520, 16});
  saved.set_left_text("Show A");
  std::ostringstream out;
  saved.write_xml(out);
  // Another panel's element, children and all, read into the bar.
  widget other("other", 6, true, false, false);
  other.add_item(new label("stray", 7));
  std::ostringstream foreign;
  other.write_xml(foreign);
  const std::string wrapped = foreign.str();
  const std::size_t from = wrapped.find("<container>"), to = wrapped.rfind("</container>");
  ASSERT_NE(to, std::string::npos);
  const std::string element = wrapped.substr(from, to - from + std::string("</container>").size());

  for (const std::string& text : {out.str(), element}) {
    status_bar bar("status", 5);
    bar.set_right_text("25 fps");
    std::istringstream in(text + "\n<next>");
    bar.read_xml(in);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "<next>");
    ASSERT_EQ(bar.get_item_count(), 5);
    EXPECT_EQ(bar.get_items()[2], bar.get_field(1));
    EXPECT_EQ(bar.get_right_text(), "25 fps");
    bar.set_centre_text("still mine");
    EXPECT_EQ(bar.get_field(1)->get_label(), "still mine");
    EXPECT_EQ(bar.find_item(7), nullptr);
  }
  status_bar read("status", 5);
  std::istringstream in(out.str());
  read.read_xml(in);
  EXPECT_EQ(read.get_width(), 520);
  EXPECT_EQ(read.get_field(1)->get_width(), 300);
}

}  // namespace
}  // namespace ulra::tolvi::test
