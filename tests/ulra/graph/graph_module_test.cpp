#include "ulra/graph/graph_module.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graph_test_module.h"
#include "support/report_capture.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/auto_parameter/registry.h"
#include "ulra/graph/graph.h"
#include "ulra/graph/graph_manager.h"

namespace ulra::graph {
namespace {

std::unique_ptr<auto_parameter_float> make_float(std::int32_t id, float value = 0.5f) {
  return std::make_unique<auto_parameter_float>("Gain", id, value, 0.0f, 1.0f);
}

std::unique_ptr<auto_parameter_float3> make_float3(std::int32_t id, float x = 1, float y = 2, float z = 3) {
  return std::make_unique<auto_parameter_float3>("Position", id, x, y, z, -10, -10, -10, 10, 10, 10);
}

TEST(graph_module, a_duplicate_id_is_reported_once_and_the_parameter_is_added_all_the_same) {
  graph_module m(3, "module");
  m.add_auto_parameter(make_float(0));
  m.add_auto_parameter(make_float(1));
  test::report_capture capture;
  m.add_auto_parameter(make_float(1, 0.25f));
  EXPECT_EQ(capture.expressions(),
            std::vector<std::string>{"auto_param->get_id() != auto_parameters_[i]->get_id()"});
  ASSERT_EQ(m.get_auto_parameters().size(), 3u);
  // The last parameter covering the id wins.
  EXPECT_FLOAT_EQ(m.get_auto_parameter_float(1)->value, 0.25f);
}

TEST(graph_module, lookup_finds_the_last_parameter_whose_id_range_covers_the_id) {
  graph_module m(1, "module");
  m.add_auto_parameter(make_float3(10));  // 10, 11, 12
  test::report_capture capture;
  m.add_auto_parameter(make_float(11));  // overlaps the float3's y
  m.add_auto_parameter(make_float(INT_MAX));
  auto* position = m.get_auto_parameters()[0].get();
  auto* gain = m.get_auto_parameters()[1].get();
  struct lookup_case {
    std::int32_t id;
    auto_parameter* expected;
    bool is_float;
  };
  const lookup_case cases[] = {{9, nullptr, false},        {10, position, false}, {11, gain, true},
                               {12, position, false},      {13, nullptr, false},  {INT_MAX, m.get_auto_parameters()[2].get(), true},
                               {INT_MIN, nullptr, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(m.get_auto_parameter(c.id), c.expected) << c.id;
    EXPECT_EQ(m.get_auto_parameter_float(c.id), c.is_float ? c.expected : nullptr) << c.id;
  }
  EXPECT_TRUE(capture.asserts().empty());
}

TEST(graph_module, parameter_slots_carry_the_ids_plus_the_slot_base_and_the_name) {
  graph_module m(1, "module");
  auto p = make_float3(7);
  const auto slots = m.build_parameter_slots(*p);
  ASSERT_EQ(slots.size(), 3u);
  for (std::int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(slots[k].id, 1000000007 + k);
    EXPECT_EQ(slots[k].name, "Position");
  }
  m.add_input_slots(slots);
  EXPECT_EQ(m.get_input_slots().size(), 3u);

  // Ids no editor can address make no slot (and never overflow).
  test::report_capture capture;
  EXPECT_TRUE(m.build_parameter_slots(*make_float(INT_MAX)).empty());
  EXPECT_TRUE(m.build_parameter_slots(*make_float3(4998)).empty());
  EXPECT_TRUE(m.build_parameter_slots(*make_float(-1)).empty());
  EXPECT_EQ(capture.asserts().size(), 3u);
}

TEST(graph, modules_and_graphs_are_found_by_id_and_a_second_holder_of_an_id_is_refused) {
  graph_manager manager;
  graph* g = manager.add_graph(std::make_unique<graph>(4));
  ASSERT_NE(g, nullptr);
  graph_module* a = g->add_module(std::make_unique<graph_module>(1, "a"));
  graph_module* b = g->add_module(std::make_unique<graph_module>(2, "b"));
  EXPECT_EQ(a->get_graph(), g);
  EXPECT_EQ(g->get_module(2), b);
  EXPECT_EQ(g->get_module(3), nullptr);
  EXPECT_EQ(manager.get_graph(4), g);
  EXPECT_EQ(manager.get_graph(5), nullptr);

  test::report_capture capture;
  EXPECT_EQ(g->add_module(std::make_unique<graph_module>(2, "again")), nullptr);
  EXPECT_EQ(manager.add_graph(std::make_unique<graph>(4)), nullptr);
  EXPECT_EQ(capture.asserts().size(), 2u);
  EXPECT_EQ(g->get_modules().size(), 2u);
  EXPECT_EQ(g->get_module(2)->get_name(), "b");
}

// A module made with its parameters, as a module constructor makes them.
std::unique_ptr<graph_module> demo_module(float gain, float x) {
  auto m = std::make_unique<graph_module>(1, "demo");
  m->add_auto_parameter(make_float(0, gain));
  m->add_auto_parameter(make_float3(1, x, 2, 3));
  m->add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Mode", 4, std::vector<selection_item>{{0, "Off"}, {1, "On"}}, 1));
  m->add_auto_parameter(std::make_unique<auto_parameter_float4>("Colour", 5, auto_parameter_float4::floats{x, 0, 0, 1},
                                                                auto_parameter_float4::floats{},
                                                                auto_parameter_float4::floats{1, 1, 1, 1}));
  return m;
}

std::string saved(const graph_module& m) {
  std::ostringstream os;
  m.write_parameters(os);
  return os.str();
}

class graph_module_persistence : public ::testing::Test {
 protected:
  void SetUp() override { register_auto_parameter_types(); }
};

TEST_F(graph_module_persistence, parameters_read_back_into_the_module_that_made_them) {
  const auto original = demo_module(0.1f, 0.3f);
  auto loaded = demo_module(0.9f, 0.7f);
  test::report_capture capture;
  std::istringstream is(saved(*original) + "<next>");
  loaded->read_parameters(is);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(loaded->get_auto_parameters().size(), 4u);
  EXPECT_EQ(loaded->get_auto_parameter_float(0)->value, 0.1f);
  EXPECT_EQ(static_cast<auto_parameter_float3*>(loaded->get_auto_parameter(1))->value[0], 0.3f);
  EXPECT_EQ(static_cast<auto_parameter_float4*>(loaded->get_auto_parameter(5))->value[0], 0.3f);
  EXPECT_EQ(saved(*loaded), saved(*original));
  std::string rest;
  is >> rest;
  EXPECT_EQ(rest, "<next>");
}

TEST_F(graph_module_persistence, a_bare_module_creates_registered_kinds_and_reports_the_rest) {
  const auto original = demo_module(0.1f, 0.3f);
  graph_module bare(1, "bare");
  test::report_capture capture;
  std::istringstream is(saved(*original));
  bare.read_parameters(is);
  // The float4 is made only by code that knows it.
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"saved parameter type cannot be created"});
  ASSERT_EQ(bare.get_auto_parameters().size(), 3u);
  EXPECT_EQ(bare.get_auto_parameter_float(0)->value, 0.1f);
  EXPECT_EQ(bare.get_auto_parameter(4)->get_value_text(), "On");
  EXPECT_EQ(bare.get_auto_parameter(5), nullptr);
}

TEST_F(graph_module_persistence, a_reader_at_another_element_changes_nothing) {
  auto m = demo_module(0.9f, 0.7f);
  const std::string before = saved(*m);
  std::istringstream is("<graph>\n<auto_parameters>\n</auto_parameters>\n");
  m->read_parameters(is);
  EXPECT_EQ(is.tellg(), 0);
  EXPECT_EQ(saved(*m), before);
}

// One hostile or damaged entry among good ones: the entry is reported and
// skipped, the good entry after it still loads, nothing held is lost.
TEST_F(graph_module_persistence, damaged_entries_are_reported_and_skipped) {
  const std::string good_entry = [] {
    graph_module m(1, "m");
    m.add_auto_parameter(make_float(0, 0.75f));
    const std::string text = saved(m);
    const auto begin = text.find("<parameter>");
    return text.substr(begin, text.find("</auto_parameters>") - begin);
  }();
  const std::string float_element =
      "<auto_parameter_float>\n<base>\n<auto_parameter>\n<id>\n3\n</id>\n</auto_parameter>\n\n</base>\n"
      "<value>\n0.5 0 0 1\n</value>\n</auto_parameter_float>\n";
  struct damage_case {
    const char* name;
    std::string entry;
    std::string message;
  };
  const damage_case cases[] = {
      {"unknown type", "<parameter>\n<type>\nauto_parameter_gizmo\n</type>\n<id>\n3\n</id>\n<auto_parameter_gizmo>\n1\n"
                       "</auto_parameter_gizmo>\n</parameter>\n",
       "saved parameter type cannot be created"},
      {"negative id", "<parameter>\n<type>\nauto_parameter_float\n</type>\n<id>\n-5\n</id>\n" + float_element +
                          "</parameter>\n",
       "saved parameter id outside the editor range"},
      {"huge id", "<parameter>\n<type>\nauto_parameter_float\n</type>\n<id>\n99999999\n</id>\n" + float_element +
                      "</parameter>\n",
       "saved parameter id outside the editor range"},
      {"element with another id", "<parameter>\n<type>\nauto_parameter_float\n</type>\n<id>\n4\n</id>\n" +
                                      float_element + "</parameter>\n",
       "saved parameter element has another id"},
      {"type differs from the module's",
       "<parameter>\n<type>\nauto_parameter_int\n</type>\n<id>\n7\n</id>\n<auto_parameter_int>\n</auto_parameter_int>\n"
       "</parameter>\n",
       "saved parameter type differs from the module's"},
  };
  for (const auto& c : cases) {
    graph_module m(1, "m");
    m.add_auto_parameter(make_float(7, 0.125f));
    test::report_capture capture;
    std::istringstream is("<auto_parameters>\n" + c.entry + good_entry + "</auto_parameters>\n");
    m.read_parameters(is);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{c.message}) << c.name;
    ASSERT_EQ(m.get_auto_parameters().size(), 2u) << c.name;
    EXPECT_EQ(m.get_auto_parameter_float(7)->value, 0.125f) << c.name;
    EXPECT_EQ(m.get_auto_parameter_float(0)->value, 0.75f) << c.name;
  }
}

TEST_F(graph_module_persistence, a_repeated_id_loads_into_one_parameter) {
  graph_module source(1, "m");
  source.add_auto_parameter(make_float(3, 0.25f));
  std::string entry = saved(source);
  entry = entry.substr(entry.find("<parameter>"), entry.find("</auto_parameters>") - entry.find("<parameter>"));
  std::string second = entry;
  second.replace(second.find("0.25 "), 4, "0.5");
  graph_module bare(1, "bare");
  test::report_capture capture;
  std::istringstream is("<auto_parameters>\n" + entry + second + "</auto_parameters>\n");
  bare.read_parameters(is);
  EXPECT_TRUE(capture.asserts().empty());
  ASSERT_EQ(bare.get_auto_parameters().size(), 1u);
  EXPECT_EQ(bare.get_auto_parameter_float(3)->value, 0.5f);
}

TEST_F(graph_module_persistence, a_truncated_stream_ends_reading_with_what_was_read) {
  const std::string text = saved(*demo_module(0.1f, 0.3f));
  for (std::size_t cut : {text.size() / 4, text.size() / 2, text.size() - 3}) {
    auto m = demo_module(0.9f, 0.7f);
    test::report_capture capture;
    std::istringstream is(text.substr(0, cut));
    m->read_parameters(is);
    EXPECT_EQ(m->get_auto_parameters().size(), 4u) << cut;
    EXPECT_FALSE(capture.asserts().empty()) << cut;
  }
}

TEST_F(graph_module_persistence, every_kind_round_trips_and_a_bare_module_recreates_the_registered_ones) {
  demo::demo_module original(5);
  original.integer()->value = 42;
  original.text()->text = "two\nlines";
  original.float_interpolation()->interpolator.interpolation = interpolators::interpolation_kind::strobe;
  const std::string text = saved(original);

  demo::demo_module loaded(5);
  test::report_capture capture;
  std::istringstream is(text);
  loaded.read_parameters(is);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_TRUE(saved(loaded) == text);

  // Only the two kinds the registry cannot make are left out, each reported.
  graph_module bare(5, "bare");
  std::istringstream again(text);
  bare.read_parameters(again);
  EXPECT_EQ(capture.messages(), std::vector<std::string>(2, "saved parameter type cannot be created"));
  EXPECT_EQ(bare.get_auto_parameters().size(), original.get_auto_parameters().size() - 2);
  EXPECT_EQ(bare.get_auto_parameter(demo::demo_module::float4_id), nullptr);
  EXPECT_EQ(bare.get_auto_parameter(demo::demo_module::media_id), nullptr);
  EXPECT_EQ(bare.get_auto_parameter(demo::demo_module::text_id)->get_value_text(), "two\nlines");
}

}  // namespace
}  // namespace ulra::graph
