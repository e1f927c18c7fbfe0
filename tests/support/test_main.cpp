#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kaveli_version.h"
#include "support/log_capture.h"
#include "ulra/framework.h"
#include "ulra/log_manager.h"
#include "ulra/threading/crash_policy.h"

namespace {

std::string g_log_folder;

ulra::log_settings quiet_settings() {
  ulra::log_settings s;
  s.allow_console_output = false;
  return s;
}

}  // namespace

namespace ulra::test {
const std::string& test_log_folder() { return g_log_folder; }
}  // namespace ulra::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The process-wide log writes into a private temporary folder, never into
  // the working folder, and does not echo to the console.
  std::string pattern = (std::filesystem::temp_directory_path() / "ulra_test_logs_XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) g_log_folder = made;
  ulra::log_manager::log_folder_ = g_log_folder;
  // As the program does: the tests check the product's own texts.
  ulra::log_manager::product_text_ = kaveli::product_label;
  ulra::threading::set_product_label(kaveli::product_label);
  ulra::log_manager::set_settings_source(&quiet_settings);
  ulra::install_framework_hooks();
  const int result = RUN_ALL_TESTS();
  if (ulra::log_manager::exists()) ulra::log_manager::instance()->shutdown();
  ulra::log_manager::destroy();
  if (!g_log_folder.empty() && !std::getenv("ULRA_KEEP_TEST_LOGS")) {
    std::error_code ec;
    std::filesystem::remove_all(g_log_folder, ec);
  }
  return result;
}
