#include "ulra/socket/network_assistant_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/log_capture.h"
#include "support/report_capture.h"
#include "ulra/system/registry.h"
#include "support/scoped_setting.h"

namespace ulra::socket {
namespace {

const std::string token = network_assistant_token;

TEST(network_assistant_command, identify_has_the_exact_text_and_parses) {
  const std::string text = build_command(1, "", "");
  EXPECT_EQ(text, token + "\n<command>\n<type>\n1\n</type>\n</command>\n" + token);
  std::uint32_t type = 0;
  std::string value = "keep", bin = "keep";
  ulra::test::report_capture reports;
  EXPECT_TRUE(parse_command(text, type, value, bin));
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(value, "keep");
  EXPECT_EQ(bin, "keep");
  EXPECT_EQ(reports.asserts().size(), 0u);
}

TEST(network_assistant_command, value_and_bin_survive) {
  const std::string bin = std::string("a\n</bin>\n\0z", 11);
  const std::string text = build_command(2, "line one\nline two", bin);
  std::uint32_t type = 0;
  std::string value, bin_out;
  ulra::test::report_capture reports;
  ASSERT_TRUE(parse_command(text, type, value, bin_out));
  EXPECT_EQ(type, 2u);
  EXPECT_EQ(value, "line one\nline two");
  EXPECT_EQ(bin_out, bin);
  EXPECT_EQ(reports.asserts().size(), 0u);
}

TEST(network_assistant_command, refuses_what_is_not_a_command) {
  struct case_t {
    const char* name;
    std::string text;
    std::vector<std::string> reports;
  };
  const case_t cases[] = {
      {"empty", "", {}},
      {"token alone", token, {}},
      {"no token", "<command> <type> 1 </type> </command>", {}},
      {"no type", token + "\n<command>\n<value>\nv\n</value>\n</command>\n" + token, {}},
      {"bin count beyond the end", token + "\n<command>\n<type>\n7\n</type>\n<bin>\n1000000\nab\n</bin>\n", {}},
      {"huge bin count", token + "\n<command>\n<type>\n7\n</type>\n<bin>\n99999999999999999999999\nab", {}},
      {"value never closed", token + "\n<command>\n<type>\n7\n</type>\n<value>\nv\n", {}},
      {"type not a number", token + "\n<command>\n<type>\n-1\n</type>\n</command>\n" + token, {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ulra::test::report_capture reports;
    std::uint32_t type = 99;
    std::string value, bin, error;
    EXPECT_FALSE(parse_command(c.text, type, value, bin, &error));
    EXPECT_EQ(reports.expressions(), c.reports);
    EXPECT_EQ(bin, "");
  }
}

TEST(network_assistant_command, mismatched_closing_tags_are_reported) {
  ulra::test::report_capture reports;
  std::uint32_t type = 0;
  std::string value, bin;
  EXPECT_TRUE(parse_command(token + "\n<command>\n<type>\n7\n</typo>\n<bin>\n1\nx\n</bim>\n</command>\nnot-token", type,
                            value, bin));
  EXPECT_EQ(type, 7u);
  EXPECT_EQ(bin, "x");
  EXPECT_EQ(reports.expressions(),
            (std::vector<std::string>{"get_close_tag( \"type\" ) == token", "get_close_tag( \"bin\" ) == token",
                                      "last == network_assistant_token"}));
}

TEST(network_assistant_command, path_comes_from_the_system_store) {
  const auto dir = std::filesystem::path(test::test_log_folder()) / "assistant_registry";
  std::filesystem::create_directories(dir);
  auto folder = test::scoped_setting([] { return system::get_registry_folder(system::hklm); },
                                     [](const std::string& f) { system::set_registry_folder(system::hklm, f); },
                                     dir.string());
  EXPECT_EQ(get_network_assistant_path(), "");
  const std::string key = "Software\\OSK\\software\\OSK Network Assistant";
  ASSERT_TRUE(system::create_registry_key(key, system::hklm));
  ASSERT_TRUE(system::set_registry_value(key, "InstallDir", "/opt/tools//", system::hklm));
  EXPECT_EQ(get_network_assistant_path(), "/opt/tools/OSK Network Assistant");
}

}  // namespace
}  // namespace ulra::socket
