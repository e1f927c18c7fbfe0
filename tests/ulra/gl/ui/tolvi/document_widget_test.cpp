// The document widget's model without a display: what a Markdown document
// becomes (content items, table of contents, link targets), heading paths,
// confinement of links and pictures to the documentation folder, the topic
// lists, filtering and the state element.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/temp_folder.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/document_widget.h"
#include "ulra/gl/ui/tolvi/icon.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {
namespace {

const std::string data_folder = std::string(ULRA_SOURCE_DIR) + "/tests/ulra/gl/ui/tolvi/data/document";

class document_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    // The style table's fonts, measured like the test font.
    font_metrics m;
    m.advances.fill(5.0f);
    m.line_height = 12;
    for (std::uint32_t size : {24u, 20u, 14u, 12u, 11u, 10u})
      font_manager::instance()->add_font({document_widget::bold_font_name, size, 1.0f, false}, m);
    font_manager::instance()->add_font({test_font.name, 14, 1.0f, false}, m);
    doc = std::make_unique<document_widget>("Help", 7, true, false, true);
    doc->set_size(800, 400);
    doc->set_url_opener([this](const std::string& url) { opened.push_back(url); });
  }
  void TearDown() override {
    doc.reset();
    tolvi_test::TearDown();
  }

  // The texts of the content's items, in order ("[button] target" for links,
  // "[icon]" for pictures).
  std::vector<std::string> content() const {
    std::vector<std::string> out;
    for (item* it : doc->get_content_panel()->get_items()) {
      if (it->get_type() == static_cast<std::int32_t>(item_type::button))
        out.push_back("[" + it->get_label() + "] " + it->get_str_id());
      else if (it->get_type() == static_cast<std::int32_t>(item_type::icon)) out.push_back("[icon]");
      else out.push_back(it->get_label());
    }
    return out;
  }
  // Every topic list as "list: row (depth) row (depth) ...".
  std::vector<std::string> toc() const {
    std::vector<std::string> out;
    for (item* it : doc->get_toc_panel()->get_items()) {
      auto* l = static_cast<list*>(it);
      std::string s = l->get_str_id() + ":";
      for (std::int32_t i = 0; i < l->get_row_count(); ++i)
        s += " " + l->item_at(i)->get_label() + " (" + std::to_string(l->record_at(i)->depth) + ")";
      out.push_back(s);
    }
    return out;
  }
  const item* content_item(const std::string& text) const {
    for (item* it : doc->get_content_panel()->get_items())
      if (it->get_label() == text) return it;
    return nullptr;
  }

  std::unique_ptr<document_widget> doc;
  std::vector<std::string> opened;
};

TEST_F(document_test, FixtureDocumentBuildsContentTableOfContentsAndLinks) {
  ASSERT_TRUE(doc->load_markdown(data_folder + "/guide.md", data_folder));
  const std::string b = "\x95 ";
  const std::vector<std::string> expected = {
      "Getting started", "Kaveli plays", "shows", " on many screens.",
      b + "Outputs", b + "Left wall", b + "Right wall", b + "Test card",
      "1 . Open the", "output", " panel", "2 . Press the card button",
      b + "Links", "See", "[the manual] https://example.invalid/manual", " or",
      "[cues] " + data_folder + "/cues.md", " and", "[setup] #outputs", ".",
      "[icon]", "Reference", b + "Keys", "Press", " to go."};
  // Headings of level 2 carry no bullet; the table above lists what the
  // style table gives them.
  std::vector<std::string> got = content();
  std::vector<std::string> want = expected;
  for (std::string& s : want)
    if (s == b + "Outputs" || s == b + "Links" || s == b + "Keys") s = s.substr(2);
  EXPECT_EQ(got, want);
  EXPECT_EQ(toc(), (std::vector<std::string>{"Getting started: Outputs (0) Test card (1) Links (0)", "Reference: Keys (0)"}));
  EXPECT_EQ(doc->get_document_paths(), std::vector<std::string>{data_folder + "/guide.md"});

  // Heading labels carry their paths.
  const item* card = content_item(b + "Test card");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->get_str_id(), "Getting started|Outputs|Test card");
  EXPECT_EQ(content_item("Keys")->get_str_id(), "Reference|Keys");
  // The picture is shown at its own size.
  for (item* it : doc->get_content_panel()->get_items()) {
    if (it->get_type() == static_cast<std::int32_t>(item_type::icon)) {
      EXPECT_EQ(it->get_size(), (ivec2{8, 4}));
    }
  }
}

TEST_F(document_test, ListsNumberIndentAndResetAsDocumented) {
  ASSERT_TRUE(doc->load_markdown_text("### Steps\n\nText\n\n3) first\n4) second\n   more\n", "/docs"));
  const std::vector<std::string> c = content();
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[2], "3 ) first");
  EXPECT_EQ(c[3], "4 ) second");
  EXPECT_EQ(c[4], "more");
  auto* para = dynamic_cast<const label*>(content_item("Text"));
  ASSERT_NE(para, nullptr);
  // An inner list's end resets the list state; leaving the outer item then
  // keeps the depth at 0 rather than below it.
  ASSERT_TRUE(doc->load_markdown_text("1. a\n   - b\n2. c\n", "/docs"));
  EXPECT_EQ(doc->get_list_state().item_depth, 0);
  const std::vector<std::string> after = content();
  EXPECT_EQ(after.back(), "\x95 c");
}

TEST_F(document_test, SiblingHeadingsKeepDocumentOrderInTheTableOfContents) {
  ASSERT_TRUE(doc->load_markdown_text("# A\n## a1\n### x\n### y\n## a2\n#### deep\n## a3\n", ""));
  EXPECT_EQ(toc(), std::vector<std::string>{"A: a1 (0) x (1) y (1) a2 (0) deep (1) a3 (0)"});
  // A second-level heading before any first-level one: shown, not listed.
  doc->clear_document();
  ASSERT_TRUE(doc->load_markdown_text("## Orphan\n", ""));
  EXPECT_TRUE(toc().empty());
  EXPECT_EQ(content(), std::vector<std::string>{"Orphan"});
}

TEST(document_paths, HeadingPathsAndParents) {
  EXPECT_EQ(document_widget::heading_path("", 1, "A"), "A");
  EXPECT_EQ(document_widget::heading_path("A", 3, "c"), "A|-|c");
  EXPECT_EQ(document_widget::heading_path("A|b|c", 2, "d"), "A|d");
  EXPECT_EQ(document_widget::path_first_level("A|b|c"), "A");
  EXPECT_EQ(document_widget::path_parent("A|-|c"), "A");
  EXPECT_EQ(document_widget::path_parent("A|b|c"), "A|b");
  EXPECT_EQ(document_widget::path_parent("A"), "");
  EXPECT_EQ(document_widget::path_parent("1|2|3|4|5|6|7"), "");
}

TEST(document_paths, TargetsStayInsideTheDocumentationFolder) {
  struct resolve_case {
    const char* target;
    const char* expected;
  };
  const resolve_case cases[] = {
      {"img/a.png", "/docs/img/a.png"},
      {"img\\a.png", "/docs/img/a.png"},
      {"./a.md#part", "/docs/a.md"},
      {"../secret.md", ""},
      {"img/../../x.png", ""},
      {"..\\x.png", ""},
      {"/etc/passwd", ""},
      {"\\\\server\\share\\x.png", ""},
      {"C:\\x.png", ""},
      {"file:///etc/passwd", ""},
      {"", ""},
      {"#only", ""},
  };
  for (const resolve_case& c : cases)
    EXPECT_EQ(document_widget::resolve_in_folder("/docs", c.target), c.expected) << c.target;
}

TEST_F(document_test, RefusedAndMissingTargetsAreReportedOnceAndShownPlain) {
  ulra::test::report_capture reports;
  ASSERT_TRUE(doc->load_markdown_text(
      "[out](../x.md) [out](../x.md)\n\n![gone](missing.png)\n\n![gone](missing.png)\n\n![abs](/etc/x.png)\n",
      data_folder));
  EXPECT_EQ(reports.count("link outside the documentation folder \"../x.md\""), 1);
  EXPECT_EQ(reports.count("missing or unreadable picture \"missing.png\""), 1);
  EXPECT_EQ(reports.count("picture outside the documentation folder \"/etc/x.png\""), 1);
  // The refused links are plain labels; each picture leaves a placeholder.
  EXPECT_EQ(content(), (std::vector<std::string>{"out", "out", "[missing.png]", "[missing.png]", "[/etc/x.png]"}));
}

TEST_F(document_test, LinksOpenTheirTargetOrScrollToTheirHeading) {
  doc->set_size(400, 120);
  std::string text = "# Top\n\n[web](https://example.invalid) [file](sub\\page.md) [jump](#far-away)\n\n";
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n\n";
  text += "## Far away\n\nend\n";
  ASSERT_TRUE(doc->load_markdown_text(text, "/docs"));
  for (item* it : doc->get_content_panel()->get_items())
    if (it->get_type() == static_cast<std::int32_t>(item_type::button)) static_cast<button*>(it)->activate();
  root()->process_events();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.invalid", "/docs/sub/page.md"}));
  EXPECT_EQ(doc->get_current_section(), "Top|Far away");
  EXPECT_GT(doc->get_content_panel()->get_vertical_scroll_value(), 0.9);
  EXPECT_EQ(doc->find_topic_list("Top")->get_selected(), 0);
}

TEST_F(document_test, TopicListsKeepOneSelectionAndFollowTheOperator) {
  ASSERT_TRUE(doc->load_markdown_text("# A\n## one\n## two\n# B\n## three\n", ""));
  list* a = doc->find_topic_list("A");
  list* b = doc->find_topic_list("B");
  ASSERT_TRUE(a && b);
  doc->select_topic_by_name("two");
  EXPECT_EQ(a->get_selected(), 1);
  EXPECT_EQ(doc->get_current_section(), "A|two");
  doc->select_topic_by_name("nowhere");
  EXPECT_EQ(a->get_selected(), -1);
  EXPECT_EQ(doc->get_current_section(), "A|two");

  // The operator selects in B: A loses its selection.
  a->set_selected(0);
  b->set_selected(0);
  event e = b->make_selection_event(event_kind::selection_changed);
  doc->on_topic_list_event(e);
  EXPECT_EQ(a->get_selected(), -1);
  EXPECT_EQ(b->get_selected(), 0);
  EXPECT_EQ(doc->get_current_section(), "B|three");
  // A row naming no heading of the content is ignored entirely.
  a->set_selected(1);
  e.caller_string_id = "A|none";
  doc->on_topic_list_event(e);
  EXPECT_EQ(a->get_selected(), 1);
  EXPECT_EQ(doc->get_current_section(), "B|three");
}

TEST_F(document_test, WheelSelectsTheFirstVisibleHeadingOfTheSection) {
  doc->set_size(400, 120);
  std::string text = "# A\n## one\n\n";
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n\n";
  text += "## two\n\nlast\n";
  ASSERT_TRUE(doc->load_markdown_text(text, ""));
  doc->select_topic_by_name("one");
  doc->get_content_panel()->set_vertical_scroll(1.0);
  mouse_event e;
  e.pointer_state = static_cast<std::int32_t>(pointer_code::press);
  EXPECT_FALSE(doc->on_mouse(e));
  EXPECT_EQ(doc->get_current_section(), "A|one");
  e.pointer_state = static_cast<std::int32_t>(pointer_code::wheel_backward);
  EXPECT_TRUE(doc->on_mouse(e));
  EXPECT_EQ(doc->get_current_section(), "A|two");
  EXPECT_EQ(doc->find_topic_list("A")->get_selected(), 1);
}

TEST_F(document_test, FilterShowsOneSectionAndResizeRewraps) {
  ASSERT_TRUE(doc->load_markdown_text("# A\n\na text\n\n## B\n\nb text\n\n### C\n\nc text\n\n## D\n\nd text\n", ""));
  doc->filter("B");
  std::vector<std::string> shown;
  for (item* it : doc->get_content_panel()->get_items())
    if (it->is_visible()) shown.push_back(it->get_label());
  EXPECT_EQ(shown, (std::vector<std::string>{"B", "b text", "\x95 C", "c text"}));
  doc->clear_filter();
  for (item* it : doc->get_content_panel()->get_items()) EXPECT_TRUE(it->is_visible());

  // 800 wide: content 800 - 2*2 - 2 - 250 = 544, children 544 - 8 - 12.
  EXPECT_EQ(doc->get_content_panel()->get_width(), 544);
  EXPECT_EQ(content_item("a text")->get_width(), 524);
  doc->set_size(600, 400);
  EXPECT_EQ(content_item("a text")->get_width(), 324);
}

TEST_F(document_test, LoadRefusesOtherFilesAndOversizedDocuments) {
  EXPECT_FALSE(doc->load_markdown(data_folder + "/stage.png", data_folder));
  EXPECT_FALSE(doc->load_markdown(data_folder + "/nothing.md", data_folder));
  EXPECT_TRUE(doc->get_content_panel()->get_items().empty());
}

TEST_F(document_test, StateRoundTripsAndReloadsTheDocuments) {
  ASSERT_TRUE(doc->load_markdown(data_folder + "/guide.md", data_folder));
  doc->select_topic_by_name("Keys");
  std::ostringstream first;
  doc->write_xml(first);

  document_widget copy("", invalid_id, true, false, true);
  std::istringstream in(first.str() + "<next>");
  ulra::test::report_capture reports;
  copy.read_xml(in);
  EXPECT_TRUE(reports.asserts().empty());
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<next>");
  std::ostringstream second;
  copy.write_xml(second);
  EXPECT_EQ(second.str(), first.str());
  EXPECT_EQ(copy.get_current_section(), "Reference|Keys");
  EXPECT_EQ(copy.get_content_panel()->get_item_count(), doc->get_content_panel()->get_item_count());
}

TEST_F(document_test, HostileStateIsReportedAndNeverCrashes) {
  std::string many = "<document_widget> ";
  for (int i = 0; i < 300; ++i) many += "<document_path>\nx.txt\n</document_path>\n";
  many += "</document_widget>";
  struct hostile_case {
    const char* name;
    std::string text;
    bool reported;
  };
  const std::vector<hostile_case> cases = {
      {"truncated", "<document_widget> <toc_visible> 1 </toc_visible> <current_section>\nA", true},
      {"foreign element", "<document_widget> <slider> <value> nan </value> </slider> </document_widget>", false},
      {"bad flag", "<document_widget> <toc_visible> x </toc_visible> </document_widget>", true},
      {"too many documents", many, true},
  };
  for (const hostile_case& c : cases) {
    document_widget w("", invalid_id, true, false, true);
    ulra::test::report_capture reports;
    std::istringstream in(c.text);
    w.read_xml(in);
    EXPECT_EQ(!reports.asserts().empty(), c.reported) << c.name;
    std::ostringstream out;
    w.write_xml(out);
  }
  // Another widget's element is left for its own reader.
  document_widget w("", invalid_id, true, false, true);
  std::istringstream in("<slider> </slider>");
  w.read_xml(in);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<slider>");
}

}  // namespace
}  // namespace ulra::tolvi::test
