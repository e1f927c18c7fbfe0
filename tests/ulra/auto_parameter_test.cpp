#include "ulra/auto_parameter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"

namespace {

using ulra::auto_parameter_selection;
using ulra::selection_item;

const std::vector<selection_item> three = {{0, "first"}, {1, "second"}, {1, "third"}};

TEST(auto_parameter_test, selection_constructor_picks_the_last_matching_item) {
  auto_parameter_selection s("mode", 3, three, 1);
  EXPECT_EQ(s.selected_name, "third");
  EXPECT_EQ(s.get_value_text(), "third");
  EXPECT_TRUE(s.is_expandable && s.is_visible && s.is_enabled && s.auto_undo_redo);
  EXPECT_EQ(s.ui_state, 0);
  EXPECT_EQ(s.type(), "auto_parameter_selection");
  EXPECT_EQ(s.get_id_count(), 1);
  EXPECT_EQ(auto_parameter_selection("mode", 3, three, 5).selected_name, "");
}

TEST(auto_parameter_test, selection_writes_the_exact_layout) {
  auto_parameter_selection s("Blend  mode ", 7, {{2, "a b"}}, 2);
  s.is_visible = false;
  std::ostringstream os;
  s.write_xml(os);
  EXPECT_EQ(os.str(),
            "<auto_parameter_selection>\n<base>\n<auto_parameter>\n<id>\n7\n</id>\n<type>\nauto_parameter_selection\n"
            "</type>\n<s_value>\nBlend  mode \n</s_value>\n<is_visible>\n0\n</is_visible>\n<is_enabled>\n1\n"
            "</is_enabled>\n<is_expandable>\n1\n</is_expandable>\n<auto_undo_redo>\n1\n</auto_undo_redo>\n"
            "</auto_parameter>\n\n</base>\n<value>\n2\n</value>\n<selected_name>\na b\n</selected_name>\n<items>\n"
            "<item>\n<name>\na b\n</name>\n<value>\n2\n</value>\n\n</item>\n\n</items>\n"
            "</auto_parameter_selection>\n");
}

TEST(auto_parameter_test, selection_round_trips_into_another_selection) {
  struct named_case {
    const char* label;
    std::string name;
  };
  const named_case cases[] = {{"spaces", "  Blend  mode  "}, {"empty", ""}, {"plain", "Mode"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ulra::test::report_capture capture;
    auto_parameter_selection written(c.name, 42, {{-3, "minus three"}, {8, "eight"}}, 8);
    written.is_enabled = false;
    written.auto_undo_redo = false;
    std::stringstream ss;
    written.write_xml(ss);
    ss << "<next_element>";

    auto_parameter_selection read("other", 1, three, 0);
    read.read_xml(ss);
    EXPECT_EQ(read.name, c.name);
    EXPECT_EQ(read.id, 42);
    EXPECT_FALSE(read.is_enabled);
    EXPECT_FALSE(read.auto_undo_redo);
    EXPECT_TRUE(read.is_visible);
    EXPECT_EQ(read.value, 8);
    EXPECT_EQ(read.selected_name, "eight");
    EXPECT_EQ(read.items, written.items);
    EXPECT_TRUE(capture.expressions().empty());
    std::string rest;
    ss >> rest;
    EXPECT_EQ(rest, "<next_element>");
  }
}

TEST(auto_parameter_test, tolerant_reading) {
  struct read_case {
    const char* label;
    const char* text;
    std::vector<selection_item> items;
    std::vector<std::string> reports;
  };
  const read_case cases[] = {
      {"item without value reads -1",
       "<auto_parameter_selection>\n<items>\n<item>\n<name>\nx\n</name>\n</item>\n</items>\n"
       "</auto_parameter_selection>\n",
       {{-1, "x"}},
       {}},
      {"unknown tags are skipped",
       "<auto_parameter_selection>\n<colour> red </colour>\n<items>\n<item>\n<extra> 1 </extra>\n<value>\n4\n</value>\n"
       "</item>\n</items>\n</auto_parameter_selection>\n",
       {{4, ""}},
       {}},
      {"wrong closing tag is reported, value kept",
       "<auto_parameter_selection>\n<items>\n<item>\n<value>\n4\n</valeu>\n</item>\n</items>\n"
       "</auto_parameter_selection>\n",
       {{4, ""}},
       {"token == \"</value>\""}},
      {"failed value ends the read, the cut item is kept",
       "<auto_parameter_selection>\n<items>\n<item>\n<name>\nx\n</name>\n<value>\nfour\n</value>\n",
       {{-1, "x"}},
       {"token == \"</item>\"", "token == \"</items>\"", "token == \"</auto_parameter_selection>\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ulra::test::report_capture capture;
    auto_parameter_selection s("s", 1, three, 0);
    std::istringstream is(c.text);
    s.read_xml(is);
    EXPECT_EQ(s.items, c.items);
    EXPECT_EQ(capture.expressions(), c.reports);
  }
}

TEST(auto_parameter_test, another_element_leaves_parameter_and_stream_untouched) {
  auto_parameter_selection s("s", 1, three, 1);
  std::istringstream is("<auto_parameter_bool>\n<base>\n");
  s.read_xml(is);
  EXPECT_EQ(is.tellg(), 0);
  EXPECT_EQ(s.items, three);
  EXPECT_EQ(s.name, "s");
  std::istringstream base_only("<auto_parameter_selection>");
  static_cast<ulra::auto_parameter&>(s).auto_parameter::read_xml(base_only);  // not "<auto_parameter>"
  EXPECT_EQ(base_only.tellg(), 0);
}

TEST(auto_parameter_test, registry_creates_registered_kinds_only) {
  auto& registry = ulra::auto_parameter_registry();
  registry[auto_parameter_selection::get_type_name()] = [] { return std::make_unique<auto_parameter_selection>(); };
  auto p = ulra::create_auto_parameter("auto_parameter_selection");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->get_id(), -1);
  EXPECT_FALSE(p->is_expandable);
  std::ostringstream os;
  p->write_xml(os);
  EXPECT_NE(os.str().find("<id>\n-1\n</id>"), std::string::npos);
  EXPECT_EQ(ulra::create_auto_parameter("auto_parameter_float4"), nullptr);
  registry.erase(auto_parameter_selection::get_type_name());
}

TEST(auto_parameter_test, accept_dispatches_to_the_selection_visit) {
  struct counting_visitor : ulra::auto_parameter_visitor {
    void visit(ulra::auto_parameter_media_selection_popup&) override {}
    void visit(ulra::auto_parameter_color_interpolation&) override {}
    void visit(ulra::auto_parameter_condition&) override {}
    void visit(ulra::auto_parameter_float3_interpolation&) override {}
    void visit(ulra::auto_parameter_float_interpolation&) override {}
    void visit(ulra::auto_parameter_color_picker&) override {}
    void visit(ulra::auto_parameter_time&) override {}
    void visit(ulra::auto_parameter_text&) override {}
    void visit(auto_parameter_selection& s) override { s.ui_state = ulra::auto_parameter::ui_state_refresh; }
    void visit(ulra::auto_parameter_float4&) override {}
    void visit(ulra::auto_parameter_float3&) override {}
    void visit(ulra::auto_parameter_float2&) override {}
    void visit(ulra::auto_parameter_float&) override {}
    void visit(ulra::auto_parameter_int&) override {}
    void visit(ulra::auto_parameter_bool&) override {}
    void visit(ulra::auto_parameter_button&) override {}
  } v;
  auto_parameter_selection s("s", 1, three, 1);
  ulra::auto_parameter& base = s;
  base.accept(v);
  EXPECT_TRUE(s.needs_refresh());
  EXPECT_FALSE(s.needs_rebuild());
}

}  // namespace
