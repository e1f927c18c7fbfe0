#include "ulra/system/shared_memory_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/report_capture.h"

namespace ulra::system {
namespace {

using shm = shared_memory_file;

// A region name of its own per case; removed at the end.
class shared_memory_test : public ::testing::Test {
 protected:
  shared_memory_test() {
    static std::atomic<int> counter{0};
    name_ = "test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  }
  ~shared_memory_test() override { shm::remove(name_); }
  std::string name_;
};

std::string read_region(shm& region, std::size_t count) {
  shm::view view(region);
  if (view.buffer() == nullptr) return "<no view>";
  return std::string(reinterpret_cast<const char*>(view.buffer()), std::min<std::size_t>(count, view.size()));
}

TEST_F(shared_memory_test, a_created_region_has_the_default_size_and_a_named_mutex) {
  shm region(name_, 0x0B, 0);
  EXPECT_EQ(region.get_map_size(), 4096u);
  EXPECT_TRUE(region.has_mutex());
  EXPECT_TRUE(std::filesystem::exists("/dev/shm/kaveli_" + name_));
  EXPECT_TRUE(std::filesystem::exists("/dev/shm/kaveli_" + name_ + "_xetum"));
}

TEST_F(shared_memory_test, writes_are_cut_to_the_region_and_seen_by_another_opener) {
  shm creator(name_, 0x0B, 0);
  shm writer(name_, 0x03, 0);
  ASSERT_EQ(writer.get_map_size(), 4096u);
  std::vector<char> message(5000, 'x');
  std::memcpy(message.data(), "tracking", 8);
  EXPECT_EQ(writer.write(message.data(), 1, message.size()), 4096u);
  EXPECT_EQ(read_region(creator, 8), "tracking");
  // An element count whose product overflows is cut too.
  EXPECT_EQ(writer.write(message.data(), ~std::uint64_t{0}, 2), 4096u);
}

TEST_F(shared_memory_test, refusals) {
  shm creator(name_, 0x0B, 0);
  test::report_capture capture;
  shm reader(name_, 0x01, 0);
  EXPECT_EQ(reader.write("abc", 1, 3), 0u);
  EXPECT_EQ(read_region(creator, 3), std::string(3, '\0'));

  shm file_backed(name_, 0x04 | 0x08, 0);
  EXPECT_EQ(file_backed.get_map_size(), 0u);
  EXPECT_EQ(capture.count("File backed shared memory is not implemented. Sorry."), 1);

  // More than the region holds cannot be mapped.
  shm too_big(name_, 0x03, 8192);
  EXPECT_EQ(too_big.get_map_size(), 0u);
  EXPECT_EQ(capture.count("holds 4096 bytes; 8192 cannot be mapped"), 1);

  shm missing("no-such-region-" + name_, 0x03, 0);
  EXPECT_EQ(missing.get_map_size(), 0u);
  EXPECT_EQ(capture.count("open() : OpenFileMapping failed with error : "), 1);
}

TEST_F(shared_memory_test, outside_names_stay_under_the_program_prefix) {
  test::report_capture capture;
  for (const std::string& bad :
       std::vector<std::string>{"../../tmp/x", "a/b", "", ".hidden", "tab\tname", std::string(201, 'a')}) {
    shm created(bad, 0x0B, 0);
    EXPECT_EQ(created.get_map_size(), 0u) << bad;
    shm opened(bad, 0x03, 0);
    EXPECT_EQ(opened.get_map_size(), 0u) << bad;
  }
  EXPECT_EQ(capture.count("refused the shared memory name"), 12);
  EXPECT_FALSE(std::filesystem::exists("/tmp/x"));
}

TEST_F(shared_memory_test, opening_again_with_size_zero_recreates_and_keeps_the_bytes) {
  shm region(name_, 0x0B, 0);
  ASSERT_EQ(region.write("kept", 1, 4), 4u);
  EXPECT_TRUE(region.open(name_, 0x0B, 0));
  EXPECT_EQ(region.get_map_size(), 4096u);
  EXPECT_EQ(read_region(region, 4), "kept");
}

TEST_F(shared_memory_test, another_process_writes_the_region) {
  shm region(name_, 0x0B, 0);
  const std::string name = name_;
  const test::child_outcome outcome = test::run_in_child([name] {
    shm writer(name, 0x03, 0);
    return writer.write("from the child", 1, 14) == 14 ? 0 : 1;
  });
  EXPECT_TRUE(outcome.exited(0));
  EXPECT_EQ(read_region(region, 14), "from the child");
}

TEST_F(shared_memory_test, a_holder_killed_while_holding_the_mutex_does_not_block_the_region) {
  shm region(name_, 0x0B, 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::string name = name_;
  test::child_process holder([&] {
    shm other(name, 0x03, 0);
    shm::view view(other);
    if (view.buffer() == nullptr) return 1;
    std::memcpy(view.buffer(), "half", 4);
    if (::write(ready[1], "y", 1) != 1) return 2;
    for (;;) ::pause();  // killed while holding the mutex
    return 0;
  });
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  holder.kill();
  EXPECT_TRUE(holder.wait().killed());
  ::close(ready[0]);
  ::close(ready[1]);

  test::report_capture capture;
  {
    shm::view view(region, std::chrono::milliseconds(500));
    ASSERT_NE(view.buffer(), nullptr);
    EXPECT_TRUE(view.took_over());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.buffer()), 4), "half");
  }
  EXPECT_EQ(capture.count("ended while holding it"), 1);
  // From then on the mutex works as before.
  EXPECT_EQ(region.write("whole", 1, 5), 5u);
  shm::view again(region);
  EXPECT_FALSE(again.took_over());
}

TEST_F(shared_memory_test, a_region_cut_by_another_process_is_not_written_past_its_end) {
  shm region(name_, 0x0B, 0);
  ASSERT_EQ(::truncate(("/dev/shm/kaveli_" + name_).c_str(), 16), 0);
  test::report_capture capture;
  EXPECT_EQ(region.write(std::string(100, 'z').data(), 1, 100), 0u);
  EXPECT_EQ(capture.count("is now smaller than the 100 bytes to write"), 1);
}

}  // namespace
}  // namespace ulra::system
