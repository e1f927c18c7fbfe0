#include "ulra/system/computer_info.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/scoped_setting.h"
#include "ulra/system/error_text.h"

namespace {

TEST(error_text, formats_code_and_system_message) {
  struct case_t {
    std::uint32_t code;
    const char* expected;
  } cases[] = {
      {2, "err=2 (0x2) No such file or directory"},
      {13, "err=13 (0xD) Permission denied"},
      {0xFFFFFFFFu, "err=-1 (0xFFFFFFFF) "},  // no message: only the prefix
      {100000, "err=100000 (0x186A0) "},
  };
  for (const auto& c : cases) EXPECT_EQ(ulra::system::error_text(c.code), c.expected) << c.code;
}

TEST(error_text, last_error_reads_errno) {
  errno = ENOENT;
  EXPECT_EQ(ulra::system::last_error_text(), "err=2 (0x2) No such file or directory");
}

std::string g_host;
bool g_host_ok = true;
bool fake_host(std::string& name) {
  name = g_host;
  return g_host_ok;
}

TEST(computer_info, computer_name_is_the_short_host_name) {
  {
    auto host = ulra::test::scoped_swap(ulra::system::set_host_name_source, &fake_host);
    struct case_t {
      const char* host;
      bool ok;
      const char* expected;
    } cases[] = {
        {"stage-01.show.example.org", true, "stage-01"},
        {"render7", true, "render7"},
        {"", true, "localhost"},
        {"whatever", false, "localhost"},
    };
    for (const auto& c : cases) {
      g_host = c.host;
      g_host_ok = c.ok;
      EXPECT_EQ(ulra::system::get_computer_name(), c.expected) << c.host;
    }
  }
  EXPECT_FALSE(ulra::system::get_computer_name().empty());
}

ulra::system::cpu_times g_times;
bool g_times_ok = true;
bool fake_times(ulra::system::cpu_times& t) {
  t = g_times;
  return g_times_ok;
}

TEST(computer_info, cpu_load_is_busy_share_since_previous_call) {
  {
    ulra::test::scoped_restore real_source([] { ulra::system::set_cpu_times_source(nullptr); });
    ulra::system::set_cpu_times_source(&fake_times);
    g_times = {1000, 1500, 500};
    EXPECT_EQ(ulra::system::get_cpu_load_percent(), 0.0);  // first call
    EXPECT_EQ(ulra::system::get_cpu_load_percent(), 0.0);  // no time passed
    // 100 units passed: 25 idle inside 50 kernel, 50 user -> 75 % busy.
    g_times = {1025, 1550, 550};
    EXPECT_DOUBLE_EQ(ulra::system::get_cpu_load_percent(), 75.0);
    g_times_ok = false;
    EXPECT_EQ(ulra::system::get_cpu_load_percent(), -1.0);
    g_times_ok = true;
  }
  EXPECT_EQ(ulra::system::get_cpu_load_percent(), 0.0);  // real source, first sample
  const double real = ulra::system::get_cpu_load_percent();
  EXPECT_GE(real, 0.0);
  EXPECT_LE(real, 100.0);
}

float dpi_144() {
  return 144.0f;
}

TEST(computer_info, dpi_memory_working_set) {
  EXPECT_EQ(ulra::system::get_dpi_scale(), 1.0f);  // no display source installed
  {
    auto dpi = ulra::test::scoped_swap(ulra::system::set_dpi_source, &dpi_144);
    EXPECT_EQ(ulra::system::get_dpi_scale(), 1.5f);
  }

  const double memory = ulra::system::get_memory_load_percent();
  EXPECT_GT(memory, 0.0);
  EXPECT_LT(memory, 100.0);

  const std::uint64_t before = ulra::system::get_working_set_size();
  EXPECT_GT(before, 1u << 20);
  std::vector<char> touched(64 << 20, 1);  // 64 MiB actually touched
  EXPECT_GT(ulra::system::get_working_set_size(), before + (32u << 20));
  EXPECT_GE(ulra::system::get_windows_version(), 60);
}

}  // namespace
