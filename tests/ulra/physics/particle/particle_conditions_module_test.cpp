#include "ulra/physics/particle/particle_conditions_module.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"

namespace {

using namespace ulra;
using ulra::physics::particles::particle_conditions_module;

std::vector<std::string> names_and_ids(particle_conditions_module& m) {
  std::vector<std::string> out;
  for (auto* p : m.parameters()) out.push_back(p->name + "@" + std::to_string(p->id));
  return out;
}

std::string saved(const particle_conditions_module& m) {
  std::ostringstream os;
  m.write_xml(os);
  return os.str();
}

TEST(particle_conditions_module_test, the_button_adds_and_the_remove_control_removes_with_dense_numbers) {
  particle_conditions_module m;
  EXPECT_EQ(names_and_ids(m), (std::vector<std::string>{"Add Condition@1"}));
  EXPECT_FALSE(m.on_parameter_changed(200));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(m.on_parameter_changed(particle_conditions_module::add_condition_id));
  EXPECT_EQ(names_and_ids(m), (std::vector<std::string>{"Add Condition@1", "Condition 0@100", "Condition 1@106",
                                                         "Condition 2@112"}));
  for (const auto& c : m.conditions()) {
    EXPECT_TRUE(c->removable);
    EXPECT_TRUE(c->needs_rebuild());
    c->ui_state = 0;
  }
  m.conditions()[2]->value = 0.75f;

  // The remove control of "Condition 1" (id 106 + 4).
  m.conditions()[1]->remove_requested = true;
  EXPECT_TRUE(m.on_parameter_changed(110));
  EXPECT_EQ(names_and_ids(m), (std::vector<std::string>{"Add Condition@1", "Condition 0@100", "Condition 1@106"}));
  EXPECT_EQ(m.conditions()[1]->value, 0.75f);  // the former third keeps its test
  EXPECT_FALSE(m.conditions()[0]->needs_rebuild());
  EXPECT_TRUE(m.conditions()[1]->needs_rebuild());
}

TEST(particle_conditions_module_test, the_list_is_bounded) {
  particle_conditions_module m;
  for (std::size_t i = 0; i < particle_conditions_module::max_conditions; ++i) ASSERT_TRUE(m.add_condition());
  test::report_capture capture;
  EXPECT_FALSE(m.on_parameter_changed(particle_conditions_module::add_condition_id));
  EXPECT_EQ(m.conditions().size(), particle_conditions_module::max_conditions);
  EXPECT_EQ(capture.asserts().size(), 1u);
}

TEST(particle_conditions_module_test, conditions_round_trip_with_their_tests) {
  particle_conditions_module m;
  m.add_condition();
  m.add_condition();
  auto& c = *m.conditions()[1];
  c.property = condition_property::velocity;
  c.comparison = condition_comparison::between;
  c.value = 0.2f;
  c.high_value = 40;
  c.input_value = 0.1f;
  c.is_enabled = false;

  particle_conditions_module back;
  back.add_condition();
  back.add_condition();
  back.add_condition();
  test::report_capture capture;
  std::istringstream is(saved(m));
  back.read_xml(is);
  EXPECT_TRUE(capture.asserts().empty());
  ASSERT_EQ(back.conditions().size(), 2u);
  const auto& r = *back.conditions()[1];
  EXPECT_EQ(r.get_value_text(), "0.2<Velocity<40");
  EXPECT_EQ(r.input_value, 0.1f);
  EXPECT_FALSE(r.is_enabled);
  EXPECT_TRUE(r.removable);
  EXPECT_EQ(r.id, 106);
  EXPECT_EQ(saved(back), saved(m));
}

TEST(particle_conditions_module_test, damaged_elements_are_reported_and_kept_safe) {
  struct row {
    const char* conditions;
    std::size_t count;
    const char* first_text;
    int reports;
  };
  const row rows[] = {
      {"<condition> <property> 9 </property> <value> nan </value> </condition>", 1, "Channel==0", 2},
      {"<condition> <comparison> 1 </comparison> <value> 3 </value> </condition> <condition> </condition>", 2,
       "Channel<3", 0},
      {"<condition> <property> x </property> <auto_parameter> <id> 555 </id> </auto_parameter> </condition>", 1,
       "Channel==0", 1},
      {"<condition> <property> 2 </property>", 1, "Velocity==0", 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.conditions);
    particle_conditions_module m;
    test::report_capture capture;
    std::istringstream is(std::string("<particle_conditions_module> <conditions> ") + r.conditions +
                          " </conditions> </particle_conditions_module>");
    m.read_xml(is);
    ASSERT_EQ(m.conditions().size(), r.count);
    EXPECT_EQ(m.conditions()[0]->get_value_text(), r.first_text);
    EXPECT_EQ(m.conditions()[0]->id, 100);
    EXPECT_EQ(static_cast<int>(capture.asserts().size()), r.reports);
  }

  std::string many = "<particle_conditions_module> <conditions> ";
  for (int i = 0; i < 300; ++i) many += "<condition> </condition> ";
  many += "</conditions> </particle_conditions_module>";
  particle_conditions_module m;
  test::report_capture capture;
  std::istringstream is(many);
  m.read_xml(is);
  EXPECT_EQ(m.conditions().size(), particle_conditions_module::max_conditions);
  EXPECT_EQ(capture.asserts().size(), 1u);
}

}  // namespace
