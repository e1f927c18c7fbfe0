// Every prefix of a saved button, line and icon element is read without a
// crash; once the opening tag is whole, the cut is reported.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/icon.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::test {
namespace {

using basic_controls_state_test = tolvi_test;

TEST_F(basic_controls_state_test, every_cut_of_an_element_reads_tolerantly) {
  button b("Go now", 3);
  b.set_send_event_on_button_hold(true);
  line l(4, 50, 1.5f, true, 4);
  l.set_manipulable(true);
  icon i("Logo", 5);
  struct kind {
    const char* name;
    const item* saved;
    std::function<std::unique_ptr<item>()> make;
  };
  const std::vector<kind> kinds = {
      {"button", &b, [] { return std::make_unique<button>("", invalid_id); }},
      {"line", &l, [] { return std::make_unique<line>("", invalid_id); }},
      {"icon", &i, [] { return std::make_unique<icon>("", invalid_id); }},
  };
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.name);
    std::ostringstream os;
    k.saved->write_xml(os);
    const std::string text = os.str();
    // "<button>" is whole from this length on; the element is whole at the
    // full length less its last line feed.
    const std::size_t opening = std::string("<").size() + std::string(k.name).size() + 1;
    for (std::size_t n = 1; n < text.size() - 1; ++n) {
      ::ulra::test::report_capture capture;
      std::unique_ptr<item> back = k.make();
      std::istringstream in(text.substr(0, n));
      back->read_xml(in);
      EXPECT_EQ(!capture.asserts().empty(), n >= opening) << "cut at " << n;
    }
  }
}

TEST_F(basic_controls_state_test, a_saved_panel_brings_its_buttons_lines_and_icons_back) {
  widget panel("panel", 1, true, false, false);
  auto* go = new button("Go", 2);
  go->set_action_on_mouse_down(true);
  panel.add_item(go);
  auto* splitter = new line(4, 80, 2.0f, true, 3);
  auto* logo = new icon("Logo", 4);
  panel.add_item(splitter);
  panel.add_item(logo);
  std::ostringstream os;
  panel.write_xml(os);

  ::ulra::test::report_capture capture;
  widget back("", invalid_id, true, false, false);
  std::istringstream in(os.str());
  back.read_xml(in);
  EXPECT_TRUE(capture.asserts().empty());
  auto* read_go = dynamic_cast<button*>(back.find_item(2, ""));
  ASSERT_NE(read_go, nullptr);
  EXPECT_TRUE(read_go->get_action_on_mouse_down());
  auto* read_splitter = dynamic_cast<line*>(back.find_item(3, ""));
  auto* read_logo = dynamic_cast<icon*>(back.find_item(4, ""));
  ASSERT_NE(read_splitter, nullptr);
  ASSERT_NE(read_logo, nullptr);
  EXPECT_TRUE(read_splitter->is_vertical());
  EXPECT_EQ(read_splitter->get_line_width(), 2.0f);
  EXPECT_EQ(read_logo->get_label(), "Logo");
}

}  // namespace
}  // namespace ulra::tolvi::test
