#include "ulra/system/privileges.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/report_capture.h"
#include "support/scoped_setting.h"

namespace ulra::system {
namespace {

TEST(privileges_test, elevation_is_the_effective_root_user_and_cached) {
  EXPECT_EQ(query_elevation(), ::geteuid() == 0);
  EXPECT_EQ(is_elevated(), query_elevation());
}

TEST(privileges_test, each_privilege_is_tried_once) {
  const bool first = enable_lock_memory_privilege();
  test::report_capture capture;
  EXPECT_EQ(enable_lock_memory_privilege(), first);
  EXPECT_EQ(enable_debug_privilege(), enable_debug_privilege());
  EXPECT_EQ(capture.count("Unable to"), 0);  // a second call tries nothing
  EXPECT_TRUE(grow_working_set(0));
}

TEST(affinity_test, cores_are_split_with_core_zero_given_to_nobody) {
  struct split_case {
    int cores, reserved;
    std::uint64_t others, own;
  };
  for (const split_case& c :
       {split_case{8, 4, 0b00001110, 0b11110000}, split_case{8, 7, 0, 0b11111110}, split_case{8, 0, ~0ull, ~0ull},
        split_case{4, 1, 0b0110, 0b1000}, split_case{64, 2, ~0ull & ~1ull & ~(3ull << 62), 3ull << 62}}) {
    const affinity_split split = split_cores(c.cores, c.reserved);
    EXPECT_EQ(split.others, c.others) << c.cores << "/" << c.reserved;
    EXPECT_EQ(split.own, c.own) << c.cores << "/" << c.reserved;
  }
  EXPECT_EQ(mask_text(0b1110), std::string(60, '0') + "1110 - counts : 3");
}

TEST(affinity_test, process_names) {
  EXPECT_EQ(get_process_name(static_cast<std::uint32_t>(::getpid())), "ulra_system_tests");
  EXPECT_EQ(get_process_name(0x7FFFFFF0u), "");
}

std::uint32_t g_child_pid = 0;
std::vector<std::uint32_t> only_the_child() {
  return {g_child_pid};
}
int four_cores() {
  return 4;
}

std::uint64_t affinity_of(pid_t pid) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(pid, sizeof set, &set) != 0) return 0;
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    if (CPU_ISSET(i, &set)) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

TEST(affinity_test, named_processes_get_the_reserved_cores) {
  if (::sysconf(_SC_NPROCESSORS_CONF) < 4) GTEST_SKIP() << "needs four processors";
  test::child_process child([] {
    for (;;) ::pause();
    return 0;
  });
  g_child_pid = static_cast<std::uint32_t>(child.pid());
  auto list = test::scoped_swap(set_process_list_source, &only_the_child);
  auto cores = test::scoped_swap(set_core_count_source, &four_cores);
  test::report_capture capture;

  separate_processes_affinity("KAVELI ULRA_SYSTEM", 1);
  EXPECT_EQ(affinity_of(child.pid()), 0b1000u);
  EXPECT_EQ(capture.count("Affinity set to 1 processes."), 1);
  EXPECT_EQ(capture.count("Available Cores : " + std::string(60, '0') + "1110 - counts : 3"), 1);

  separate_processes_affinity("kaveli", 2);  // not named: the others' cores
  EXPECT_EQ(affinity_of(child.pid()), 0b0010u);

  separate_processes_affinity("kaveli", 0);  // restore: every core
  EXPECT_EQ(affinity_of(child.pid()), (std::uint64_t{1} << std::min<long>(::sysconf(_SC_NPROCESSORS_CONF), 64)) - 1);
  EXPECT_EQ(capture.count("Num Cores reported"), 2);
}

TEST(affinity_test, an_empty_mask_is_refused_and_reported_once_a_second) {
  test::report_capture capture;
  EXPECT_FALSE(set_process_affinity(static_cast<std::uint32_t>(::getpid()), 0));
  EXPECT_FALSE(set_process_affinity(static_cast<std::uint32_t>(::getpid()), 0));
  EXPECT_LE(capture.count("Unable to Set Process Affinity Mask for process : ulra_system_tests"), 1);
}

}  // namespace
}  // namespace ulra::system
