#include "ulra/xml_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"

using ulra::xml_utils::xml_reader;

namespace {

std::string rest_of(std::istream& is) {
  is.clear();
  return std::string((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(xml_reader, calls_known_handlers_skips_unknown_subtrees_and_stops_before_enclosing_close) {
  std::istringstream is(
      "<a>\n1\n</a>\n"
      "<unknown>\n<x>\n<a>\n99\n</a>\n</x>\n<y>\n2\n</y>\n</unknown>\n"
      "<b>\nname\n</b>\n"
      "</parent>\nafter");
  int a = 0;
  std::string b;
  int calls = 0;
  {
    xml_reader reader(is);
    reader.add_handler("a", [&] {
      ++calls;
      reader.read(a);
    });
    reader.add_handler("b", [&] {
      ++calls;
      reader.read_text(b);
    });
    reader.process();
  }
  EXPECT_EQ(a, 1);  // the "a" nested in the unknown element was skipped with it
  EXPECT_EQ(b, "name");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(rest_of(is), "\n</parent>\nafter");
}

TEST(xml_reader, repeated_elements_call_the_handler_in_text_order) {
  std::istringstream is("<v>\n3\n</v>\n<v>\n1\n</v>\n<v>\n2\n</v>\n");
  std::vector<int> values;
  xml_reader reader(is);
  reader.add_handler("v", [&] {
    int v = 0;
    reader.read(v);
    values.push_back(v);
  });
  reader.process();
  EXPECT_EQ(values, (std::vector<int>{3, 1, 2}));
}

TEST(xml_reader, handlers_registered_for_children_run_one_level_down) {
  std::istringstream is(
      "<item>\n<id>\n7\n</id>\n<ignored>\n1\n</ignored>\n<name>\nlamp &amp; stand\n</name>\n</item>\n"
      "<item>\n<id>\n8\n</id>\n</item>\n"
      "<count>\n2\n</count>\n");
  struct item {
    int id = 0;
    std::string name;
  };
  std::vector<item> items;
  int count = 0;
  xml_reader reader(is);
  reader.add_handler("item", [&] {
    items.emplace_back();
    item& current = items.back();
    reader.add_handler("id", [&reader, &current] { reader.read(current.id); });
    reader.add_handler("name", [&reader, &current] { reader.read_text(current.name); });
  });
  reader.add_handler("count", [&] { reader.read(count); });
  reader.process();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, 7);
  EXPECT_EQ(items[0].name, "lamp & stand");
  EXPECT_EQ(items[1].id, 8);
  EXPECT_EQ(count, 2);  // the walk went on after the items
}

TEST(xml_reader, unread_leaf_value_is_skipped_with_its_closing_tag) {
  std::istringstream is("<skip>\nsome value text\n</skip>\n<v>\n5\n</v>\n");
  int v = 0;
  xml_reader reader(is);
  reader.add_handler("skip", [] {});
  reader.add_handler("v", [&] { reader.read(v); });
  reader.process();
  EXPECT_EQ(v, 5);
}

TEST(xml_reader, read_element_matches_or_restores) {
  std::istringstream is("  <other>\n1\n</other>\n");
  xml_reader reader(is);
  bool called = false;
  EXPECT_FALSE(reader.read_element("mine", [&] { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(reader.read_tag(), "other");

  std::istringstream element(
      "<network_log_manager>\n<network>\n1\n</network>\n<extra>\n<deep>\n</deep>\n</extra>\n</network_log_manager>\n"
      "<next>\n");
  xml_reader r2(element);
  int network = 0;
  EXPECT_TRUE(r2.read_element("network_log_manager", [&] { r2.add_handler("network", [&] { r2.read(network); }); }));
  EXPECT_EQ(network, 1);
  EXPECT_EQ(r2.read_tag(), "next");  // the element's closing tag was consumed
}

TEST(xml_reader, nested_read_element_inside_a_handler) {
  std::istringstream is(
      "<scheduler>\n<playlist_manager>\n<media_playlist>\n<name>\nshow\n</name>\n</media_playlist>\n"
      "</playlist_manager>\n</scheduler>\n");
  std::string name;
  xml_reader reader(is);
  bool found = reader.read_element("scheduler", [&] {
    reader.add_handler("playlist_manager", [&] {
      reader.read_element("media_playlist", [&] { reader.add_handler("name", [&] { reader.read_text(name); }); });
    });
  });
  EXPECT_TRUE(found);
  EXPECT_EQ(name, "show");
}

TEST(xml_reader, read_text_decodes_and_stops_at_next_tag) {
  std::istringstream is("<t>\nA &lt;b&gt; &amp; c&#xA;d &x\n</t>");
  xml_reader reader(is);
  EXPECT_EQ(reader.read_tag(), "t");
  std::string text = "old";
  reader.read_text(text);
  EXPECT_EQ(text, "A <b&gt; & c\nd &x");
  EXPECT_EQ(reader.read_tag(), "/t");

  std::istringstream to_end("<t>\nno tag follows");
  xml_reader r2(to_end);
  r2.read_tag();
  EXPECT_EQ(r2.read_text(), "no tag follows");
}

TEST(xml_reader, truncated_text_ends_with_values_read_so_far) {
  // Cut in the middle of a level, of a tag, and of a value.
  for (const char* text : {"<a>\n1\n</a>\n<b>\n<c>\n2", "<a>\n1\n</a>\n<b>\n<c", "<a>\n1\n</a>\n<b"}) {
    std::istringstream is(text);
    int a = 0;
    int c = 0;
    ulra::test::report_capture reports;
    {
      xml_reader reader(is);
      reader.add_handler("a", [&] { reader.read(a); });
      reader.add_handler("b", [&] { reader.add_handler("c", [&] { reader.read(c); }); });
      reader.process();
      EXPECT_FALSE(reader.read_element("b", [] {}));
      reader.add_handler("late", [] {});
    }  // the destructor processes the pending handler without effect
    EXPECT_EQ(a, 1) << text;
    EXPECT_EQ(reports.asserts().size(), 0u) << text;
  }
}

TEST(xml_reader, runaway_nesting_through_handlers_is_stopped) {
  // A loader whose element may contain itself (items holding items).
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "<item>\n";
  std::istringstream is(text);
  int depth = 0;
  ulra::test::report_capture reports;
  xml_reader reader(is);
  std::function<void()> on_item = [&] {
    ++depth;
    reader.add_handler("item", on_item);
  };
  reader.add_handler("item", on_item);
  reader.process();
  EXPECT_LE(depth, xml_reader::max_depth);
  EXPECT_TRUE(is.fail());
  ASSERT_EQ(reports.asserts().size(), 1u);
  EXPECT_EQ(reports.asserts()[0].message, "xml_reader::process : elements nested too deeply");
}
