#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "support/report_capture.h"
#include "tolvi_fixture.h"

namespace ulra::tolvi::test {
namespace {

// A container whose saved settings a test sets directly.
class panel : public test_container {
 public:
  explicit panel(std::int32_t id = invalid_id) : test_container("", id) {}
  void set_state() {
    set_label("Cue list");
    set_title_bar_visible(true);
    set_margin(4);
    set_item_spacing(3);
    set_min_size(40, 30);
    set_max_size(900, 700);
    set_size(300, 200);
    set_button_size(18);
    set_resizable(true);
    set_help_button(true);
    set_opacity(0.3f);
    horizontal_scroll_policy_ = 1;
    vertical_scroll_policy_ = 2;
    title_editable_ = true;
    ms_flag_ = true;
    draw_background_ = true;
    maximized_ = true;
    old_pos_ = ivec2{10, 20};
    old_size_ = ivec2{30, 40};
    old_container_size_ = ivec2{50, 60};
    set_layout_direction(1);
  }
  void set_maximized(bool flag) { maximized_ = flag; }
};

class container_state_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    // The loader stands in for the toolkit's own kinds, which later controls
    // provide: saved containers come back as panels, plain items as items.
    root()->create_loaded_item = [this](const std::string& tag) -> item* {
      ++loader_calls;
      if (tag == "<container>") return new panel();
      if (tag == "<item>") return new test_item("", invalid_id);
      return nullptr;
    };
  }
  int loader_calls = 0;
};

std::string text_of(const item& it) {
  std::ostringstream os;
  it.write_xml(os);
  return os.str();
}

void read_into(item& it, const std::string& text) {
  std::istringstream in(text);
  it.read_xml(in);
}

// A panel with a child item and a child panel that holds an item.
panel* make_tree() {
  auto* p = new panel(1);
  p->set_state();
  p->add_item(new test_item("play", 2));
  auto* inner = new panel(3);
  inner->add_item(new test_item("stop", 4));
  p->add_item(inner);
  return p;
}

TEST_F(container_state_test, the_element_has_the_saved_layout) {
  panel p(6);
  p.set_size(50, 20);
  const std::string text = text_of(p);
  std::ostringstream expected_item;
  p.item::write_xml(expected_item);
  EXPECT_EQ(text, "<container>\n<ci> " + expected_item.str() +
                      "</ci> <cs> 50 20 </cs> <mns> 0 0 </mns> <mxs> 2147483647 2147483647 </mxs> <bs> 50 16 </bs> "
                      "<av> 1 </av> <eo> 2 </eo> <io> 2 </io> <vi> 1 </vi> <bv> 0 </bv> <fi> 0 </fi> "
                      "<clo> 1 </clo> <mz> 0 </mz> <mza> 1 </mza> <ia> 0 </ia> <edi> 0 </edi> <ms> 0 </ms> "
                      "<ar> 0 </ar> <re> 0 </re> <is> 16 16 </is> <uhsb> 0 </uhsb> <uvsb> 0 </uvsb> "
                      "<fdb> 0 </fdb> <ve> 0 </ve> </container>\n");
}

TEST_F(container_state_test, settings_and_children_round_trip) {
  std::unique_ptr<panel> original(make_tree());
  const std::string text = text_of(*original);
  ASSERT_NE(text.find("<old_container_size> 50 60 </old_container_size>"), std::string::npos);

  ulra::test::report_capture capture;
  panel back;
  read_into(back, text);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(text_of(back), text);
  ASSERT_EQ(back.get_item_count(), 2);
  EXPECT_EQ(back.get_item(0)->get_label(), "play");
  EXPECT_EQ(back.get_item(1)->get_base_type(), 2);
  // Children are indexed as they are added, the nested ones too.
  EXPECT_EQ(back.find_item(4)->get_label(), "stop");
  EXPECT_EQ(back.find_item(3), back.get_item(1));
  EXPECT_EQ(loader_calls, 3);
}

TEST_F(container_state_test, another_element_leaves_container_and_stream_as_they_were) {
  std::unique_ptr<panel> p(make_tree());
  const std::string before = text_of(*p);
  std::istringstream in(" <item> <id> 9 </id> </item>");
  p->read_xml(in);
  EXPECT_EQ(text_of(*p), before);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<item>");
}

TEST_F(container_state_test, reading_replaces_the_children_held_before) {
  std::unique_ptr<panel> p(make_tree());
  read_into(*p, "<container> <ii> <item> <id> 12 </id> </item> </ii> </container>");
  ASSERT_EQ(p->get_item_count(), 1);
  EXPECT_EQ(p->get_item(0)->get_id(), 12);
  EXPECT_EQ(p->find_item(2), nullptr);
  EXPECT_EQ(p->find_item(4), nullptr);
}

TEST_F(container_state_test, unknown_children_are_skipped_whole) {
  ulra::test::report_capture capture;
  panel p;
  read_into(p,
            "<container> <ii> <gadget> <gadget> <ii> </gadget> <item> <id> 5 </id> </item> </gadget> </ii> "
            "<ii> </ii> <ii> <item> <id> 6 </id> </item> </ii> <eo> 7 </eo> </container>");
  EXPECT_TRUE(capture.asserts().empty());
  ASSERT_EQ(p.get_item_count(), 1);
  EXPECT_EQ(p.get_item(0)->get_id(), 6);
  EXPECT_NE(text_of(p).find("<eo> 7 </eo>"), std::string::npos);

  root()->create_loaded_item = nullptr;  // no loader: every child is skipped
  read_into(p, "<container> <ii> <item> <id> 6 </id> </item> </ii> <io> 9 </io> </container>");
  EXPECT_EQ(p.get_item_count(), 0);
  EXPECT_NE(text_of(p).find("<io> 9 </io>"), std::string::npos);
  EXPECT_TRUE(capture.asserts().empty());
}

TEST_F(container_state_test, values_from_before_a_maximise_are_written_only_while_maximised) {
  std::unique_ptr<panel> p(make_tree());
  p->set_maximized(false);
  EXPECT_EQ(text_of(*p).find("old_pos"), std::string::npos);
  EXPECT_EQ(text_of(*p).find("is_mx"), std::string::npos);
  // A file without them leaves the stored ones.
  read_into(*p, "<container> <is_mx> 1 </is_mx> </container>");
  EXPECT_NE(text_of(*p).find("<old_pos> 10 20 </old_pos> <old_size> 30 40 </old_size>"), std::string::npos);
}

TEST_F(container_state_test, a_hidden_container_is_read_without_fading_or_relayout) {
  auto* parent = new panel(1);
  root()->add_container(parent);
  auto* child = new panel(2);
  parent->add_item(child);
  child->set_opacity(0.5f);
  const int layouts = parent->layouts;
  read_into(*child, "<container> <vi> 0 </vi> </container>");
  EXPECT_FALSE(child->is_visible());
  EXPECT_EQ(child->get_opacity(), 0.5f);
  EXPECT_EQ(parent->layouts, layouts);
}

TEST_F(container_state_test, scroll_bar_elements_are_read_past) {
  ulra::test::report_capture capture;
  panel p;
  read_into(p,
            "<container> <hsb> <slider>\n<slider_item> <item> </item> </slider_item> <value> 0.5 </value> "
            "</slider>\n </hsb> <vsb> </vsb> <ve> 2 </ve> </container>");
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_NE(text_of(p).find("<ve> 2 </ve>"), std::string::npos);
}

TEST_F(container_state_test, malformed_elements_are_reported_once_and_read_tolerantly) {
  struct bad_case {
    const char* text;
    std::vector<std::string> reports;
  };
  const bad_case cases[] = {
      {"<container> <eo> 3 <io> 2 </io> </container>", {"token == \"</eo>\""}},
      {"<container> <eo> x </eo> </container>", {"value of <eo> readable"}},
      {"<container> <cs> 1 </cs> </container>", {"value of <cs> readable"}},
      {"<container> <av> nan </av> </container>", {"std::isfinite(v)"}},
      {"<container> <ii> <item> <id> 4 </id> </item> <io> 1 </io> </container>", {"token == \"</ii>\""}},
      {"<container> <ii> </container>", {"token == \"</ii>\""}},
      {"<container> <ii> <item> <id> 4 </id>", {"token == \"</item>\""}},
      {"<container> <ii> <gadget> <x> 1 </x>", {"token == \"</gadget>\""}},
      {"<container> <ci> <item> <la>\nopen", {"token == \"</la>\""}},
      {"<container> <hsb> <slider>", {"token == \"</hsb>\""}},
      {"<container> <eo> 3 </eo>", {"token == \"</container>\""}},
      {"<container>", {"token == \"</container>\""}},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.text);
    ulra::test::report_capture capture;
    panel p;
    read_into(p, c.text);
    EXPECT_EQ(capture.expressions(), c.reports);
  }
}

TEST_F(container_state_test, every_cut_of_a_saved_panel_is_reported_once) {
  std::unique_ptr<panel> original(make_tree());
  const std::string text = text_of(*original);
  const std::size_t end = text.rfind("</container>");
  for (std::size_t cut = 0; cut < end; cut += 3) {
    SCOPED_TRACE(text.substr(0, cut));
    ulra::test::report_capture capture;
    panel p;
    read_into(p, text.substr(0, cut));
    // Until "<container>" is whole there is no element to read.
    EXPECT_EQ(capture.asserts().size(), cut < std::string("<container>").size() ? 0u : 1u);
  }
}

TEST_F(container_state_test, nesting_is_bounded) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "<container> <ii> ";
  ulra::test::report_capture capture;
  panel p;
  read_into(p, text);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"nesting <= max_nesting"});
}

}  // namespace
}  // namespace ulra::tolvi::test
