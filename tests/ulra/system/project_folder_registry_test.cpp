#include "ulra/system/project_folder_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/log_capture.h"
#include "tests/ulra/system/registry_fixture.h"
#include "ulra/system/registry.h"

namespace {

namespace fs = std::filesystem;
using namespace ulra::system;

using project_folder_registry_test = ulra::system::test::registry_fixture;

TEST_F(project_folder_registry_test, application_keys) {
  struct key_case {
    const char* name;
    const char* key;
  };
  const key_case cases[] = {
      {"Kaveli", "Software\\OSK\\software\\kaveli"},
      {"My App", "Software\\OSK\\software\\my_app"},
      {"Kaveli Network Assistant", "Software\\OSK\\software\\Kaveli Network Assistant"},
      {"NETWORK ASSISTANT", "Software\\OSK\\software\\NETWORK ASSISTANT"},
  };
  for (const auto& c : cases) EXPECT_EQ(ulra::get_application_registry_key(c.name), c.key) << c.name;
}

TEST_F(project_folder_registry_test, setters_write_both_stores_and_getters_read_them) {
  ulra::test::log_capture capture;
  ulra::set_current_project("Kaveli", "/srv/projects/show 1");
  ulra::set_projects_root("Kaveli", "/srv/projects");
  EXPECT_EQ(ulra::get_current_project("Kaveli"), "/srv/projects/show 1");
  EXPECT_EQ(ulra::get_projects_root("Kaveli"), "/srv/projects");
  for (auto root : {hkcu, hklm}) {
    std::string value;
    EXPECT_TRUE(get_registry_value("Software\\OSK\\software\\kaveli", "CurrentProject", value, root));
    EXPECT_EQ(value, "/srv/projects/show 1");
  }
  EXPECT_TRUE(capture.empty());
}

TEST_F(project_folder_registry_test, machine_value_is_found_and_a_missing_one_is_reported) {
  ASSERT_TRUE(create_registry_key("Software\\OSK\\software\\my_app", hklm));
  ASSERT_TRUE(set_registry_value("Software\\OSK\\software\\my_app", "ProjectsDir", "/data/projects", hklm));
  ulra::test::log_capture capture;
  EXPECT_EQ(ulra::get_projects_root("My App"), "/data/projects");
  EXPECT_TRUE(capture.empty());

  EXPECT_EQ(ulra::get_current_project("My App"), "");
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, 2);
  EXPECT_EQ(records[0].module, "global");
  EXPECT_EQ(records[0].message, "Failed to retrieve current project for My App");
}

}  // namespace
