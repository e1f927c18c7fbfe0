#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/state_format.h"

namespace ulra::tolvi::test {
namespace {

using item_state_test = tolvi_test;

// A plain item whose string id a test sets.
class state_item : public test_item {
 public:
  using test_item::test_item;
  void set_str_id(const std::string& text) { str_id_ = text; }
};

std::string text_of(const item& it) {
  std::ostringstream os;
  it.write_xml(os);
  return os.str();
}

// An item with every saved field away from its default.
void fill(state_item& it) {
  it.set_label("first line");
  it.set_str_id("panel.item");
  it.set_skin_type_value(7);
  it.set_enabled(false);
  it.set_position(-3, 40);
  it.set_offset({0, -12});
  it.set_placement(6);
  it.set_size(77, 19);
  it.set_accepts_drop(true);
  it.set_confirmation(true);
  it.set_tooltip("a tooltip\n\nafter an empty line\n");
  it.set_wheel_edit(true);
  it.set_colours({0.1, 1.0 / 3.0, 0.123456789, 1.0}, {0.0, 0.5, 0.25, 0.75});
  it.set_accepts_focus(false);
  it.set_copy_paste(true);
  it.set_font({"DejaVu Sans", 13, 1.0f, false});
  it.set_label_as_tooltip(true);
}

// Reads the element into a fresh item of the same kind.
std::unique_ptr<state_item> read_back(const std::string& text) {
  auto it = std::make_unique<state_item>("", invalid_id);
  std::istringstream in(text);
  it->read_xml(in);
  return it;
}

TEST_F(item_state_test, the_element_has_the_saved_layout) {
  test_item it("ok", 5);
  it.set_size(30, 16);
  EXPECT_EQ(text_of(it),
            "<item>\n<id> 5 </id> <st> 1 </st> <str_id>\n\n</str_id>\n<la>\nok\n</la>\n<dl>\nok\n</dl>\n"
            "<sl> 1 </sl> <en> 1 </en> <vis> 1 </vis> <po> 0 0 </po> <do> 0 0 </do> <pp> 1 </pp> "
            "<si> 30 16 </si> <ls> 10 12 </ls> <ad> 0 </ad> <acb> 0 </acb> \n<acm>\n\n</acm>\n<tm>\n\n</tm>\n"
            "<ase> 0 </ase> <fmep> 0 </fmep> <aco> 1 </aco> <fc> 1 1 1 1 </fc> <sc> 1 1 1 1 </sc> "
            "<af> 1 </af> <cpe> 0 </cpe> <fn> tolvi test font </fn> <fs> 10 </fs> <ulat> 0 </ulat> </item>\n");
}

TEST_F(item_state_test, every_saved_field_round_trips) {
  state_item it("", 42);
  fill(it);
  const std::string text = text_of(it);
  std::unique_ptr<state_item> back = read_back(text);
  EXPECT_EQ(text_of(*back), text);
  EXPECT_EQ(back->get_id(), 42);
  EXPECT_EQ(back->get_str_id(), "panel.item");
  EXPECT_EQ(back->get_position(), (ivec2{-3, 40}));
  EXPECT_EQ(back->get_offset(), (ivec2{0, -12}));
  EXPECT_EQ(back->get_placement(), 6);
  EXPECT_EQ(back->get_size(), (ivec2{77, 19}));
  EXPECT_FALSE(back->is_enabled());
  EXPECT_FALSE(back->accepts_focus());
  EXPECT_EQ(back->get_font().name, "DejaVu Sans");  // a family name with a blank, whole
  EXPECT_EQ(back->get_font().size, 13u);
}

TEST_F(item_state_test, texts_keep_empty_lines_and_colours_every_digit) {
  const std::string texts[] = {"", "one", "a\n\nb", "\nleading", "trailing\n", "\n\n", "tab\tand  blanks "};
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    state_item it("", 1);
    it.set_tooltip(t);
    it.set_str_id(t);
    std::unique_ptr<state_item> back = read_back(text_of(it));
    EXPECT_EQ(back->get_tooltip(), t);
    EXPECT_EQ(back->get_str_id(), t);
  }
  state_item it("", 1);
  fill(it);
  std::ostringstream os;
  os.precision(3);
  os << std::hex;
  it.write_xml(os);
  EXPECT_EQ(os.precision(), 3);  // the caller's settings come back
  EXPECT_TRUE(os.flags() & std::ios::hex);
  EXPECT_NE(os.str().find("<id> 1 </id>"), std::string::npos);
  EXPECT_NE(os.str().find("<fc> 0.1 0.3333333333333333 0.123456789 1 </fc>"), std::string::npos);
  // Older files hold six digits; they are read as they are.
  std::unique_ptr<state_item> back = read_back("<item> <fc> 0.333333 1 1 1 </fc> </item>");
  EXPECT_NE(text_of(*back).find("<fc> 0.333333 1 1 1 </fc>"), std::string::npos);
}

TEST_F(item_state_test, carriage_returns_before_line_feeds_are_read_as_line_ends) {
  state_item it("", 8);
  fill(it);
  const std::string text = text_of(it);
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  ulra::test::report_capture capture;
  EXPECT_EQ(text_of(*read_back(crlf)), text);
  EXPECT_TRUE(capture.asserts().empty());
}

TEST_F(item_state_test, a_text_longer_than_the_limit_ends_the_reading) {
  const std::string huge(state_format::max_text_bytes + 1, 'x');
  const std::string cases[] = {"<item> <tm>\n" + huge + "\n</tm>\n <id> 4 </id> </item>",
                               "<item> <tm>\nline\n" + huge + "</item>"};
  for (const std::string& text : cases) {
    ulra::test::report_capture capture;
    std::unique_ptr<state_item> back = read_back(text);
    EXPECT_EQ(capture.expressions(), std::vector<std::string>{"text.size() <= max_text_bytes"});
    EXPECT_EQ(back->get_tooltip(), "");
    EXPECT_EQ(back->get_id(), invalid_id);
  }
}

TEST_F(item_state_test, a_multi_line_confirmation_message_is_read_whole) {
  test_item it("", 1);
  std::string text = text_of(it);
  const std::string empty = "<acm>\n\n</acm>";
  text.replace(text.find(empty), empty.size(), "<acm>\nDelete the cue?\nThis cannot be undone.\n</acm>");
  ulra::test::report_capture capture;
  std::unique_ptr<state_item> back = read_back(text);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_NE(text_of(*back).find("<acm>\nDelete the cue?\nThis cannot be undone.\n</acm>"), std::string::npos);
}

TEST_F(item_state_test, another_element_leaves_item_and_stream_as_they_were) {
  test_item it("keep", 3);
  const std::string before = text_of(it);
  std::istringstream in("  <container>\n<ci> ");
  it.read_xml(in);
  EXPECT_EQ(text_of(it), before);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<container>");
}

TEST_F(item_state_test, placement_from_the_older_tag_and_the_later_tag_wins) {
  struct placement_case {
    const char* text;
    std::int32_t placement;
  };
  const placement_case cases[] = {
      {"<item> <ap> 0 </ap> </item>", 0},
      {"<item> <ap> 1 </ap> </item>", 1},
      {"<item> <pp> 4 </pp> <ap> 0 </ap> </item>", 0},
      {"<item> <ap> 0 </ap> <pp> 4 </pp> </item>", 4},
      {"<item> </item>", 1},  // nothing changes
      {"<item> <unknown> 9 9 </unknown> <pp> 5 </pp> </item>", 5},
  };
  for (const placement_case& c : cases) {
    SCOPED_TRACE(c.text);
    ulra::test::report_capture capture;
    std::unique_ptr<state_item> back = read_back(c.text);
    EXPECT_EQ(back->get_placement(), c.placement);
    EXPECT_TRUE(capture.asserts().empty());
  }
  test_item untouched("", invalid_id);
  EXPECT_EQ(text_of(*read_back("<item> </item>")), text_of(untouched));
}

TEST_F(item_state_test, hiding_by_reading_lays_out_the_parent) {
  auto* parent = new test_container("parent", 1);
  root()->add_container(parent);
  auto* child = new test_item("child", 2);
  parent->add_item(child);
  const int layouts = parent->layouts;
  std::istringstream in("<item> <vis> 0 </vis> </item>");
  child->read_xml(in);
  EXPECT_FALSE(child->is_visible());
  EXPECT_GT(parent->layouts, layouts);
}

TEST_F(item_state_test, a_new_id_read_into_a_held_item_is_indexed) {
  auto* parent = new test_container("parent", 1);
  root()->add_container(parent);
  auto* child = new test_item("child", 2);
  parent->add_item(child);
  std::istringstream in("<item> <id> 9 </id> </item>");
  child->read_xml(in);
  EXPECT_EQ(parent->find_item(9), child);
  EXPECT_EQ(parent->find_item(2), nullptr);
  delete child;
  EXPECT_TRUE(parent->index().empty());
}

TEST_F(item_state_test, malformed_elements_are_reported_and_read_tolerantly) {
  struct bad_case {
    const char* text;
    std::vector<std::string> reports;
    std::int32_t id;  // after reading
  };
  const bad_case cases[] = {
      {"<item> <id> 4 <st> 2 </st> </item>", {"token == \"</id>\""}, 4},
      {"<item> <id> x </id> <st> 2 </st> </item>", {"value of <id> readable"}, invalid_id},
      {"<item> <id> 4 </id> <po> 1 </po> </item>", {"value of <po> readable"}, 4},
      {"<item> <id> 4 </id>", {"token == \"</item>\""}, 4},
      {"<item> <id> 4 </id> <la>\nnever closed\n", {"token == \"</la>\""}, 4},
      {"<item> <fn> no end", {"token == \"</fn>\""}, invalid_id},
      {"<item> <fs> 100000 </fs> <id> 4 </id> </item>", {"pixels >= 0 && pixels <= max_font_pixels"}, 4},
      {"<item> <fs> -5 </fs> </item>", {"pixels >= 0 && pixels <= max_font_pixels"}, invalid_id},
      {"<item> <fc> 1 nonsense </fc> </item>", {"value of <fc> readable"}, invalid_id},
      {"<item> <sc> 1 nan 1 1 </sc> <id> 4 </id> </item>", {"colour components finite"}, 4},
      {"<item> <fc> 1 1 -inf 1 </fc> </item>", {"colour components finite"}, invalid_id},
      {"<item>", {"token == \"</item>\""}, invalid_id},
      {"<item> <si> -1 5 </si> <id> 4 </id> </item>", {"<si> within pixel limits"}, 4},
      {"<item> <po> 5000000 0 </po> <do> 0 -20000000 </do> </item>",
       {"<po> within pixel limits", "<do> within pixel limits"}, invalid_id},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.text);
    ulra::test::report_capture capture;
    std::unique_ptr<state_item> back = read_back(c.text);
    EXPECT_EQ(capture.expressions(), c.reports);
    EXPECT_EQ(back->get_id(), c.id);
    EXPECT_EQ(back->get_font().size, test_font.size);
    EXPECT_NE(text_of(*back).find("<fc> 1 1 1 1 </fc> <sc> 1 1 1 1 </sc>"), std::string::npos);
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
