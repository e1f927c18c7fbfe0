#include "ulra/system/ofile_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

#include "support/child_process.h"
#include "support/report_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using ulra::system::ofile_stream;

constexpr std::uint32_t create_mode = ofile_stream::mode_out | ofile_stream::mode_binary;  // 0x22
constexpr std::uint32_t keep_mode = 0x1A;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string pattern(std::size_t n, std::size_t seed) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 4093) & 0xFF);
  return bytes;
}

TEST(ofile_stream, open_modes) {
  ulra::test::temp_folder folder("kaveli_ofile_");
  const std::string path = (folder / "f.bin").string();
  std::ofstream(path) << "0123456789";
  ofile_stream out;
  ASSERT_TRUE(out.open(path, keep_mode, 0));
  EXPECT_EQ(out.tellp(false), 10u);
  EXPECT_EQ(out.size(), 10u);
  out.write("ab", 2);
  out.close();
  EXPECT_EQ(read_file(path), "0123456789ab");
  ASSERT_TRUE(out.open(path, create_mode, 0));
  EXPECT_EQ(out.tellp(false), 0u);
  EXPECT_EQ(out.size(), 0u);
  out.close();
  EXPECT_EQ(read_file(path), "");
  for (std::uint32_t mode : {create_mode, keep_mode}) {
    const std::string fresh = (folder / ("new" + std::to_string(mode))).string();
    ASSERT_TRUE(out.open(fresh, mode, ofile_stream::flag_no_buffering));
    out.close();
    EXPECT_TRUE(fs::exists(fresh));
  }
  EXPECT_FALSE(out.open((folder / "missing" / "x").string(), create_mode, 0));
  EXPECT_FALSE(out.good());
  EXPECT_FALSE(out.is_open());
  // A FIFO without a reader would block the owner: refused.
  ::mkfifo((folder / "fifo").c_str(), 0600);
  EXPECT_FALSE(out.open((folder / "fifo").string(), create_mode, 0));
}

TEST(ofile_stream, buffer_sizes_are_whole_sectors) {
  ulra::test::temp_folder folder("kaveli_ofile_");
  ulra::test::report_capture capture;
  ofile_stream out;
  ASSERT_TRUE(out.open((folder / "f").string(), create_mode, 0));
  out.set_buffer_size(5000);
  EXPECT_EQ(out.buffer_size(), 8192u);
  EXPECT_EQ(capture.count("ofile_stream::set_buffer_size : 5000\t detected cluster size : 4096"), 1);
  EXPECT_EQ(capture.count("BUFFERING non CLUSTER_SIZE multiple LIMIT CASE"), 1);
  EXPECT_EQ(capture.count("wofstream buffer allocation : 0MB"), 1);

  out.write(pattern(100, 1).data(), 100);
  EXPECT_EQ(out.tellp(true), 100u);
  EXPECT_EQ(out.tellp(false), 0u);
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(out.tellp(false), 4096u);  // padded to the sector
  EXPECT_EQ(fs::file_size(folder / "f"), 4096u);

  out.seekp(std::uint64_t{8192});
  EXPECT_EQ(out.buffer_size(), 8192u);
  out.seekp(std::uint64_t{100});
  EXPECT_EQ(out.buffer_size(), 0u);  // not a sector multiple: buffering off
}

TEST(ofile_stream, a_write_larger_than_the_buffer_follows_the_gathered_bytes) {
  ulra::test::temp_folder folder("kaveli_ofile_");
  ofile_stream out;
  ASSERT_TRUE(out.open((folder / "f").string(), create_mode, ofile_stream::flag_no_buffering));
  out.set_buffer_size(8192);
  const std::string small = pattern(100, 2), large = pattern(10000, 3);
  out.write(small.data(), small.size());
  out.write(large.data(), large.size());
  EXPECT_EQ(out.tellp(false), 4096u + 10000u);
  out.close();
  const std::string bytes = read_file(folder / "f");
  ASSERT_EQ(bytes.size(), 4096u + 10000u);
  EXPECT_EQ(bytes.substr(0, 100), small);
  EXPECT_EQ(bytes.substr(100, 3996), std::string(3996, '\0'));  // the padding is zeros
  EXPECT_EQ(bytes.substr(4096), large);
}

// Sizes around the sector boundaries, through every path: buffered gathering
// (every block fits the buffer, so no padding falls between them),
// copies, the caller's memory, direct and through the page cache.
TEST(ofile_stream, round_trip_around_alignment_boundaries) {
  const std::vector<std::size_t> sizes = {1, 4095, 4096, 4097, 8191, 8192, 8193, 3 * 4096 + 1, (1 << 20) + 7, 65536};
  struct path_case {
    const char* name;
    std::uint32_t flags;
    std::uint64_t buffer;
    bool no_copy;
  };
  const path_case cases[] = {
      {"direct, buffered", ofile_stream::flag_no_buffering, 2 << 20, false},
      {"direct, unbuffered", ofile_stream::flag_no_buffering, 0, false},
      {"cached, buffered", 0, 4 << 20, false},
      {"cached, unbuffered", 0, 0, false},
      {"direct, caller's memory", ofile_stream::flag_no_buffering, 0, true},
  };
  ulra::test::temp_folder folder("kaveli_ofile_");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder / "f";
    ofile_stream out;
    ASSERT_TRUE(out.open(path.string(), create_mode, c.flags));
    EXPECT_EQ(out.is_direct(), c.flags != 0);
    out.set_buffer_size(c.buffer);
    std::string expected;
    std::vector<std::string> blocks;
    for (std::size_t i = 0; i < sizes.size(); ++i) blocks.push_back(pattern(sizes[i], i));
    for (const std::string& block : blocks) {
      if (c.no_copy)
        out.write_no_copy(block.data(), static_cast<std::uint32_t>(block.size()));
      else
        out.write(block.data(), block.size());
      expected += block;
    }
    EXPECT_TRUE(out.flush());
    out.set_size(expected.size());
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_EQ(out.tellp(false), 0u);
    out.close();
    EXPECT_TRUE(read_file(path) == expected) << c.name;
  }
}

TEST(ofile_stream, small_writes_fill_the_two_gathering_blocks_in_turn) {
  ulra::test::temp_folder folder("kaveli_ofile_");
  ofile_stream out;
  ASSERT_TRUE(out.open((folder / "f").string(), create_mode, ofile_stream::flag_no_buffering));
  out.set_buffer_size(8192);
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string block = pattern(97, static_cast<std::size_t>(i));
    out.write(block.data(), block.size());
    expected += block;
  }
  EXPECT_EQ(out.tellp(true), expected.size());
  out.set_size(expected.size());
  out.close();
  EXPECT_TRUE(read_file(folder / "f") == expected);
}

TEST(ofile_stream, seeking) {
  ulra::test::temp_folder folder("kaveli_ofile_");
  ofile_stream out;
  ASSERT_TRUE(out.open((folder / "f").string(), create_mode, 0));
  out.write("abcdef", 6);
  out.write("", 0);
  EXPECT_TRUE(out.seekp(-2, ofile_stream::end));
  out.write("XY", 2);
  EXPECT_TRUE(out.seekp(1, ofile_stream::beg));
  out.write("1", 1);
  EXPECT_TRUE(out.seekp(1, ofile_stream::cur));
  out.write("3", 1);
  EXPECT_FALSE(out.seekp(-100, ofile_stream::cur));
  EXPECT_TRUE(out.seekp(5, 7));  // an unknown direction leaves the position
  EXPECT_EQ(out.tellp(false), 4u);
  out.close();
  EXPECT_EQ(read_file(folder / "f"), "a1c3XY");
}

TEST(ofile_stream, set_size_reserves_and_cuts_and_reports_what_it_cannot_do) {
  ulra::test::temp_folder folder("kaveli_ofile_");
  ulra::test::report_capture capture;
  ofile_stream out;
  ASSERT_TRUE(out.open((folder / "f").string(), create_mode, 0));
  out.set_size(1 << 20);
  EXPECT_EQ(fs::file_size(folder / "f"), 1u << 20);
  struct stat st {};
  ::stat((folder / "f").c_str(), &st);
  EXPECT_GE(static_cast<std::uint64_t>(st.st_blocks) * 512, 1u << 20);  // reserved, not a hole
  out.write("abc", 3);
  out.set_size(3);
  EXPECT_EQ(fs::file_size(folder / "f"), 3u);

  const std::uint64_t absurd = std::uint64_t{1} << 62;
  out.set_size(absurd);
  EXPECT_EQ(capture.count("Cannot set file size to : " + std::to_string(absurd)), 1);
  EXPECT_EQ(out.size(), absurd);
  EXPECT_EQ(out.tellp(false), 0u);
}

TEST(ofile_stream, a_file_size_limit_fails_the_stream_and_is_reported_once) {
#if defined(__SANITIZE_THREAD__)
  // The child starts the stream's writer thread after a fork from a threaded
  // process, which ThreadSanitizer does not support.
  GTEST_SKIP() << "ThreadSanitizer cannot follow threads started after fork";
#endif
  ulra::test::temp_folder folder("kaveli_ofile_");
  const std::string path = (folder / "limited").string();
  // The limit applies to the child alone; SIGXFSZ would end it.
  const auto outcome = ulra::test::run_in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    ulra::test::report_capture capture;
    ofile_stream out;
    if (!out.open(path, create_mode, ofile_stream::flag_no_buffering)) return 11;
    out.set_buffer_size(256 * 1024);
    const std::string block = pattern(64 * 1024, 5);
    for (int i = 0; i < 40; ++i) out.write(block.data(), block.size());  // 2.5 MiB
    if (out.flush()) return 12;
    if (out.good()) return 13;
    if (out.tellp(false) != (1u << 20)) return 14;
    if (capture.count("ofile_stream : cannot write") != 1) return 15;
    out.clear();
    if (!out.good()) return 16;
    return 0;
  });
  EXPECT_TRUE(outcome.exited(0)) << "exit code " << outcome.exit_code;
  EXPECT_EQ(fs::file_size(path), 1u << 20);
}

TEST(ofile_stream, low_io_priority) {
  ulra::test::temp_folder folder("kaveli_ofile_");
  ulra::test::report_capture capture;
  ofile_stream out;
  ASSERT_TRUE(out.open((folder / "f").string(), create_mode, 0));
  out.set_low_io_priority();
  out.write("x", 1);
  out.close();
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(read_file(folder / "f"), "x");
}

}  // namespace
