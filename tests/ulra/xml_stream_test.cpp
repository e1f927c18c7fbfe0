#include "ulra/xml_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/report_capture.h"

using ulra::xml_stream;
using ulra::test::report_capture;

namespace {

std::vector<std::string> tags_of(const std::vector<xml_stream::pointer>& nodes) {
  std::vector<std::string> tags;
  for (const auto& n : nodes) tags.emplace_back(n->get_tag());
  return tags;
}

}  // namespace

TEST(xml_stream_read, values_and_line_feeds) {
  struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"<a>\nvalue\n</a>\n", "value"},
      {"<a>\nline one\nline two\n</a>\n", "line one\nline two"},
      {"<a>\nv\n\nw\n</a>\n", "v\n\nw"},  // an empty line inside adds one line feed
      {"<a>\n\n</a>\n", ""},              // ...but not as the first line read
      {"<a>same line</a>\n", "same line"},
      {"<a>\n  indented\n</a>\n", "  indented"},
      {"<a>\nx < y\n</a>\n", "x < y"},  // a stray "<" opening no tag is value text
      {"<a>\r\nwindows\r\n</a>\r\n", "windows"},
      {"<a>\n1 > 0\n</a>\n", "1 > 0"},  // a ">" in value text opens nothing
      {"<a>\n<\n</a>\n", "<"},
  };
  for (const auto& c : cases) {
    report_capture reports;
    auto root = xml_stream::from_text(c.text);
    EXPECT_EQ(root->get_tag(), "a") << c.text;
    EXPECT_EQ(root->value(), c.value) << c.text;
    EXPECT_TRUE(root->children().empty()) << c.text;
    EXPECT_EQ(reports.asserts().size(), 0u) << c.text;
  }
  EXPECT_EQ(xml_stream::from_text("<a>\nvalue\n</a>\n")->to_string(), "<a>\nvalue\n</a>\n");
  // Empty input: a tree of empty texts writes without touching a null pointer.
  const auto empty = xml_stream::from_text("");
  EXPECT_EQ(empty->to_string(), "<>\n</>\n");
}

TEST(xml_stream_read, nested_elements_attributes_and_self_closing_tags) {
  report_capture reports;
  auto root = xml_stream::from_text(
      "<mapping id=\"3\" empty=\"\" name=\"wall left\">\n"
      "  <size>\n  12\n  </size>\n"
      "  <flag/>\n"
      "  <inner><deep>1</deep></inner> tail\n"
      "</mapping>\n");
  EXPECT_EQ(reports.asserts().size(), 0u);
  EXPECT_EQ(tags_of(root->children()), (std::vector<std::string>{"id", "name", "size", "flag", "inner"}));
  EXPECT_EQ(root->get_child("id")->value(), "3");
  EXPECT_EQ(root->get_child("name")->value(), "wall left");
  EXPECT_EQ(root->get_child("size")->value(), "  12");
  EXPECT_TRUE(root->get_child("flag")->value().empty());
  EXPECT_EQ(root->get_child("inner")->get_child("deep")->value(), "1");
  EXPECT_EQ(root->value(), " tail");  // text after a closing tag joins the enclosing value
  EXPECT_FALSE(root->get_child("id")->is_root());

  // Attributes and self-closing tags come back as plain nested elements, and
  // the text reads back to the same tree.
  std::string text = root->to_string();
  EXPECT_NE(text.find("<id>\n3\n</id>\n"), std::string::npos);
  EXPECT_NE(text.find("<flag>\n</flag>\n"), std::string::npos);
  EXPECT_EQ(xml_stream::from_text(text)->to_string(), text);
}

// Several tags and values on one line, with "<" and ">" in the value text
// ahead of them; and a value of many lines, interrupted by a nested element.
TEST(xml_stream_read, tags_and_values_sharing_lines) {
  report_capture reports;
  auto root = xml_stream::from_text("<r>a > b <x>1</x> c<y/>\r\n<z>v</z></r>\n");
  EXPECT_EQ(reports.asserts().size(), 0u);
  EXPECT_EQ(root->value(), "a > b  c");
  EXPECT_EQ(tags_of(root->children()), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(root->get_child("x")->value(), "1");
  EXPECT_EQ(root->get_child("z")->value(), "v");

  std::string text = "<long>\n";
  std::string expected;
  for (int line = 0; line < 5000; ++line) {
    const std::string content = "line " + std::to_string(line);
    text += content + "\n";
    expected += (line ? "\n" : "") + content;
    if (line == 2500) text += "<inner>\nx\n</inner>\n";
  }
  text += "</long>\n";
  auto long_value = xml_stream::from_text(text);
  EXPECT_EQ(long_value->value(), expected);
  EXPECT_EQ(long_value->get_child("inner")->value(), "x");
  EXPECT_EQ(reports.asserts().size(), 0u);
}

TEST(xml_stream_read, header_declaration_footer_and_embedded) {
  auto root = xml_stream::from_text("first line\n\nsecond <x>\n<root>\n1\n</root>\nend more\n");
  EXPECT_EQ(root->header(), "first linesecond <x>");
  EXPECT_EQ(root->footer(), "end");
  EXPECT_EQ(root->to_string(), "first linesecond <x>\n<root>\n1\n</root>\nend\n");

  auto declared = xml_stream::from_text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<a>1</a>\n</root>\n");
  EXPECT_EQ(declared->get_tag(), "root");
  EXPECT_EQ(tags_of(declared->children()), (std::vector<std::string>{"version", "encoding", "a"}));

  std::istringstream is("<block>\n<v>2</v>\n</block> dropped\nnext line\n");
  auto embedded = xml_stream::create(is, true);
  EXPECT_TRUE(embedded->footer().empty());
  std::string next;
  std::getline(is, next);
  EXPECT_EQ(next, "next line");
}

TEST(xml_stream_read, truncated_input_reports_each_open_element_innermost_first) {
  report_capture reports;
  auto root = xml_stream::from_text("<a>\n<b>\n<c>\n5\n");
  std::vector<std::string> messages;
  for (const auto& r : reports.asserts()) messages.push_back(r.message);
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "xml_stream::build : an error occured during building process, cannot find closing for tag <c>.",
                "xml_stream::build : an error occured during building process, cannot find closing for tag <b>.",
                "xml_stream::build : an error occured during building process, cannot find closing for tag <a>.",
            }));
  EXPECT_EQ(reports.asserts()[0].expression, "building_done");
  std::string c;
  EXPECT_TRUE(root->find_value("c", c));
  EXPECT_EQ(c, "5");
}

TEST(xml_stream_read, line_kinds) {
  struct {
    const char* line;
    int kind;
  } cases[] = {
      {"<a>", xml_stream::opening_tag},
      {"   <a>", xml_stream::opening_tag},
      {"</a>", xml_stream::closing_tag},
      {"<a/>", xml_stream::self_closing_tag},
      {"<?xml?>", xml_stream::declaration_tag},
      {"x<a>", xml_stream::no_tag},
      {"<>", xml_stream::no_tag},
      {"\t<a>", xml_stream::no_tag},  // only spaces may lead
      {"a > <b", xml_stream::no_tag},
      {"<<>", xml_stream::no_tag},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_stream::line_kind(c.line), c.kind) << c.line;
}

// The reading routines on nodes made either way: a created node and a node
// of a read tree take the tag and the attributes alike.
TEST(xml_stream_read, parse_tag_on_created_and_read_nodes) {
  auto read = xml_stream::from_text("<r>\n<n>\n</n>\n</r>\n");
  for (const xml_stream::pointer& node : {std::make_shared<xml_stream>("t"), read->get_child("n")}) {
    std::string_view line = "  <b x=\"1\" empty=\"\" y=\"two words\">rest";
    EXPECT_EQ(node->parse_tag(line), xml_stream::opening_tag);
    EXPECT_EQ(line, "rest");
    EXPECT_EQ(node->get_tag(), "b");
    EXPECT_EQ(tags_of(node->children()), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(node->get_child("y")->value(), "two words");
    std::string_view plain = "no tag";
    EXPECT_EQ(node->parse_tag(plain), xml_stream::no_tag);
    EXPECT_EQ(plain, "no tag");
  }
  EXPECT_EQ(read->to_string(), "<r>\n<b>\n<x>\n1\n</x>\n<y>\ntwo words\n</y>\n</b>\n</r>\n");
}

TEST(xml_stream_lookup, find_value_get_value_and_descendants) {
  auto root = xml_stream::from_text("<v>\nroot\n</v>\n");
  std::string found;
  EXPECT_TRUE(root->find_value("v", found));
  EXPECT_EQ(found, "root");  // the node itself comes first

  auto tree = xml_stream::from_text(
      "<r>\n<x>\n<v>\n1.5\n</v>\n</x>\n<v>\n2\n</v>\n<w>\ntwo words\n</w>\n<n>\nabc\n</n>\n<b>\n1\n</b>\n</r>\n");
  double v = 0;
  EXPECT_TRUE(tree->get_value("v", v));
  EXPECT_EQ(v, 1.5);  // the first child's subtree before a later child
  std::string word;
  EXPECT_TRUE(tree->get_value("w", word));
  EXPECT_EQ(word, "two");
  int n = 7;
  EXPECT_TRUE(tree->get_value("n", n));
  EXPECT_EQ(n, 0);
  bool b = false;
  EXPECT_TRUE(tree->get_value("b", b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(tree->get_value("missing", n));
  EXPECT_EQ(tree->get_child("missing"), nullptr);

  EXPECT_EQ(tree->find_descendants("v").size(), 2u);
  EXPECT_EQ(tree->get_children("v").size(), 1u);
  EXPECT_TRUE(tree->find_descendants("r").empty());  // never the node itself

  int own = 0;
  EXPECT_TRUE(tree->get_child("v")->get_value(own));
  EXPECT_EQ(own, 2);
  EXPECT_FALSE(tree->get_value(own));  // no value of its own
}

TEST(xml_stream_build, created_elements_and_element_text) {
  report_capture reports;
  auto root = std::make_shared<xml_stream>("server_outputs_config");
  root->add_child(xml_stream::create_element("name", "left wall"));
  root->add_child(xml_stream::create_element("count", 3));
  root->add_child(xml_stream::create_element("id", std::uint64_t{18446744073709551615ull}));
  root->add_child(xml_stream::create_element("on", true));
  root->add_child(xml_stream::create_element("gain", 0.1234567));
  root->add_child(nullptr);
  EXPECT_EQ(root->to_string(),
            "<server_outputs_config>\n<name>\nleft wall\n</name>\n<count>\n3\n</count>\n"
            "<id>\n18446744073709551615\n</id>\n<on>\n1\n</on>\n<gain>\n0.1234567\n</gain>\n"
            "</server_outputs_config>\n");
  double gain = 0;
  EXPECT_TRUE(xml_stream::from_text(root->to_string())->get_value("gain", gain));
  EXPECT_EQ(gain, 0.1234567);
  EXPECT_EQ(reports.asserts().size(), 0u);

  EXPECT_EQ(xml_stream::make_element_text("on", false), "<on>\n0\n</on>\n");
  EXPECT_EQ(xml_stream::make_element_text("t", std::string_view("a b")), "<t>\na b\n</t>\n");

  xml_stream empty("");
  ASSERT_EQ(reports.asserts().size(), 1u);
  EXPECT_EQ(reports.asserts()[0].message, "xml_stream::xml_stream : invalid tag");
}

TEST(xml_stream_build, header_on_a_sub_stream_is_reported_but_written) {
  auto child = xml_stream::from_text("hdr\n<c>\n</c>\n");
  auto root = std::make_shared<xml_stream>("r");
  root->add_child(child);
  report_capture reports;
  EXPECT_EQ(root->to_string(), "<r>\nhdr\n<c>\n</c>\n</r>\n");
  ASSERT_EQ(reports.asserts().size(), 1u);
  EXPECT_EQ(reports.asserts()[0].message, "xml_stream::to_string : header should not be present for sub stream");
}

TEST(xml_stream_read, deep_nesting_neither_recurses_nor_overflows) {
  constexpr int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>\n";
  text += "x\n";
  for (int i = 0; i < depth; ++i) text += "</a>\n";
  report_capture reports;
  auto root = xml_stream::from_text(text);
  EXPECT_EQ(reports.asserts().size(), 0u);
  EXPECT_EQ(root->find_descendants("a").size(), static_cast<std::size_t>(depth - 1));
  EXPECT_EQ(root->to_string(), text);
}

namespace {

// Hands out the text a few bytes per refill, so lines cross buffer refills;
// with chunk 0 it keeps no get area at all and serves one character per call.
class trickle_buffer : public std::streambuf {
 public:
  trickle_buffer(std::string text, std::size_t chunk) : text_(std::move(text)), chunk_(chunk) {}

 protected:
  int_type underflow() override {
    if (chunk_ == 0) return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_]) : traits_type::eof();
    if (pos_ >= text_.size()) return traits_type::eof();
    const std::size_t n = std::min(chunk_, text_.size() - pos_);
    char* begin = text_.data() + pos_;
    setg(begin, begin, begin + n);
    pos_ += n;
    return traits_type::to_int_type(*begin);
  }
  int_type uflow() override {
    if (chunk_ != 0) return std::streambuf::uflow();
    return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_++]) : traits_type::eof();
  }

 private:
  std::string text_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

}  // namespace

TEST(xml_stream_read, lines_crossing_buffer_refills_read_alike) {
  const std::string text =
      "head line\n<root a=\"1\">\n<name>\nprojector wall left\n</name>\n<v>\n1.5\n</v>\n</root>\nnext line\n";
  const std::string expected = xml_stream::from_text(text.substr(0, text.find("next")))->to_string();
  for (std::size_t chunk : {0u, 1u, 2u, 3u, 7u}) {
    trickle_buffer buffer(text, chunk);
    std::istream is(&buffer);
    auto root = xml_stream::create(is, true);
    EXPECT_EQ(root->to_string(), expected) << chunk;
    std::string next;
    std::getline(is, next);
    EXPECT_EQ(next, "next line") << chunk;
  }
}

// The nodes of a parsed tree share one block of memory; each node must still
// live exactly as long as someone holds it.
TEST(xml_stream_memory, subtree_outlives_its_tree) {
  xml_stream::pointer mapping;
  std::weak_ptr<xml_stream> watched_root;
  {
    auto root = xml_stream::from_text(
        "<project>\n<mapping id=\"7\">\n<name>\nleft wall of the main stage\n</name>\n<p>\n1 2\n</p>\n</mapping>\n"
        "<other>\nx\n</other>\n</project>\n");
    watched_root = root;
    mapping = root->get_child("mapping");
  }
  // The kept subtree holds the memory of its whole tree.
  EXPECT_FALSE(watched_root.expired());
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping->to_string(),
            "<mapping>\n<id>\n7\n</id>\n<name>\nleft wall of the main stage\n</name>\n<p>\n1 2\n</p>\n</mapping>\n");

  // A grandchild kept alone after its parent is gone as well.
  xml_stream::pointer name = mapping->get_child("name");
  mapping.reset();
  EXPECT_EQ(name->value(), "left wall of the main stage");
  EXPECT_EQ(name.use_count(), 1);
  name.reset();
  EXPECT_TRUE(watched_root.expired());  // the last node gone, the tree's memory goes
}

TEST(xml_stream_memory, created_and_parsed_nodes_mix_in_both_directions) {
  auto parsed = xml_stream::from_text("<config>\n<a>\n1\n</a>\n</config>\n");
  parsed->add_child(xml_stream::create_element("b", 2));

  auto built = std::make_shared<xml_stream>("root");
  built->add_child(parsed->get_child("a"));  // a parsed node now has two parents
  built->add_child(parsed);
  parsed.reset();  // the created root now holds the parsed tree

  const std::string expected = "<root>\n<a>\n1\n</a>\n<config>\n<a>\n1\n</a>\n<b>\n2\n</b>\n</config>\n</root>\n";
  EXPECT_EQ(built->to_string(), expected);
  EXPECT_EQ(xml_stream::from_text(expected)->to_string(), expected);

  // Parsed trees hung under one another, dropped in either order.
  auto outer = xml_stream::from_text("<outer>\n</outer>\n");
  auto inner = xml_stream::from_text("<inner>\n<v>\n3\n</v>\n</inner>\n");
  outer->add_child(inner);
  auto v = inner->get_child("v");
  inner.reset();
  outer.reset();
  EXPECT_EQ(v->to_string(), "<v>\n3\n</v>\n");
}

TEST(xml_stream_memory, nodes_of_one_tree_added_under_each_other_leave_nothing_behind) {
  std::weak_ptr<xml_stream> watched;
  {
    auto root = xml_stream::from_text("<r>\n<a>\n1\n</a>\n<b>\n</b>\n</r>\n");
    watched = root;
    auto b = root->get_child("b");
    b->add_child(root->get_child("a"));  // a node of the same tree: no count of its own
    b->add_child(xml_stream::create_element("c", 3));
    EXPECT_EQ(root->to_string(), "<r>\n<a>\n1\n</a>\n<b>\n<a>\n1\n</a>\n<c>\n3\n</c>\n</b>\n</r>\n");
  }
  EXPECT_TRUE(watched.expired());  // no cycle keeps the tree alive
}

TEST(xml_stream_memory, stream_constructed_node_owns_its_content) {
  xml_stream::pointer kept;
  {
    std::istringstream is("head\n<config>\n<a>\n1\n</a>\n<b>\n2\n</b>\n</config>\nfoot\n");
    xml_stream root(is, false);
    EXPECT_EQ(root.header(), "head");
    EXPECT_EQ(root.footer(), "foot");
    kept = root.get_child("b");
    root.add_child(xml_stream::create_element("c", 3));
    EXPECT_EQ(tags_of(root.children()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(root.to_string(), "head\n<config>\n<a>\n1\n</a>\n<b>\n2\n</b>\n<c>\n3\n</c>\n</config>\nfoot\n");
  }
  EXPECT_EQ(kept->to_string(), "<b>\n2\n</b>\n");
}

TEST(xml_stream_memory, deep_remainder_of_a_dropped_tree_is_released_without_recursion) {
  constexpr int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>\n";
  for (int i = 0; i < depth; ++i) text += "</a>\n";
  auto root = xml_stream::from_text(text);
  xml_stream::pointer middle = root;
  for (int i = 0; i < depth / 2; ++i) middle = middle->get_child("a");
  root.reset();  // releases the upper half; the lower half stays with `middle`
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(middle->find_descendants("a").size(), static_cast<std::size_t>(depth / 2 - 1));
  middle.reset();  // the lower half and then the shared memory go
}

TEST(xml_stream_memory, trees_on_separate_threads) {
  // Each thread reads and writes its own trees; halfway it hands a subtree to
  // the next thread, which drops it while the tree it came from may be
  // dropped on the first thread at the same moment.
  constexpr int thread_count = 4;
  constexpr int rounds = 50;
  std::string text = "<project>\n";
  for (int m = 0; m < 40; ++m)
    text += "<mapping n=\"" + std::to_string(m) + "\">\n<name>\nprojector wall number " + std::to_string(m) +
            "\n</name>\n</mapping>\n";
  text += "</project>\n";
  const std::string expected = xml_stream::from_text(text)->to_string();

  // One tree shared by all threads: each hangs nodes of its own trees under
  // its own nodes of it; those keep their trees alive after the thread has
  // dropped them, until the shared tree goes.
  auto shared = xml_stream::from_text(text);
  const auto shared_mappings = shared->get_children("mapping");
  shared.reset();

  std::mutex mutex;
  std::vector<xml_stream::pointer> handed[thread_count];
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < rounds; ++r) {
        auto root = xml_stream::from_text(text);
        if (root->to_string() != expected) ++failures;
        if (r < 10) shared_mappings[static_cast<std::size_t>(t + thread_count * r)]->add_child(root->get_child("mapping"));
        auto kept = root->get_children("mapping")[static_cast<std::size_t>(r % 40)];
        kept->add_child(xml_stream::create_element("round", r));
        std::vector<xml_stream::pointer> mine;
        {
          std::lock_guard lock(mutex);
          handed[(t + 1) % thread_count].push_back(std::move(kept));
          mine.swap(handed[t]);
        }
        root.reset();
        for (const auto& node : mine) {
          std::string name;
          if (!node->find_value("name", name) || name.rfind("projector wall number ", 0) != 0) ++failures;
          if (!node->get_child("round")) ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(shared_mappings[5]->get_children("mapping").size(), 1u);
}
