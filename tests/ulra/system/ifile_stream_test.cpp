#include "ulra/system/ifile_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "support/report_capture.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "ulra/system/handle_closer.h"

namespace {

namespace fs = std::filesystem;
using ulra::system::ifile_stream;
constexpr std::uint64_t MiB = 1 << 20;

// A file of pseudo-random bytes, removed with the object.
struct temp_file {
  temp_file(const fs::path& folder, const std::string& name, std::uint64_t size) : path(folder / name) {
    std::mt19937_64 random(size);
    std::vector<std::uint64_t> block(MiB / 8);
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t written = 0; written < size;) {
      for (auto& w : block) w = random();
      const std::uint64_t n = std::min<std::uint64_t>(MiB, size - written);
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
      written += n;
    }
  }
  ~temp_file() { fs::remove(path); }
  fs::path path;
};

// One folder for the whole run, removed when the tests end.
const fs::path& test_folder() {
  static const ulra::test::temp_folder folder("kaveli_ifile_");
  return folder.path();
}

struct aligned_buffer {
  explicit aligned_buffer(std::uint64_t n)
      : size(n), data(static_cast<char*>(std::aligned_alloc(4096, (n + 4095) / 4096 * 4096))) {}
  ~aligned_buffer() { std::free(data); }
  std::uint64_t size;
  char* data;
};

bool same_as_file(const fs::path& original, const char* data, std::uint64_t n, std::uint64_t offset = 0) {
  // `cmp` is the independent judge of the bytes.
  const fs::path copy = original.string() + ".read";
  {
    std::ofstream out(copy, std::ios::binary);
    out.write(data, static_cast<std::streamsize>(n));
  }
  const std::string command = "cmp -s -n " + std::to_string(n) + " -i " + std::to_string(offset) + ":0 '" +
                              original.string() + "' '" + copy.string() + "'";
  const int status = std::system(command.c_str());
  fs::remove(copy);
  return status == 0;
}

struct mode_case {
  const char* name;
  std::uint32_t mode;
  std::uint32_t flags;
};
const mode_case modes[] = {
    {"synchronous", ifile_stream::mode_in, 0},
    {"single overlapped", ifile_stream::mode_in, ifile_stream::flag_overlapped},
    {"threaded", ifile_stream::mode_in | ifile_stream::mode_threaded, ifile_stream::flag_overlapped},
    {"threaded direct", ifile_stream::mode_in | ifile_stream::mode_threaded,
     ifile_stream::flag_overlapped | ifile_stream::flag_no_buffering},
    {"synchronous direct", ifile_stream::mode_in, ifile_stream::flag_no_buffering},
};

// Reads a whole file frame by frame, the way the codec readers do (seek to
// the frame, read, wait), in every mode, on a disk file system and on tmpfs
// (which refuses direct I/O).
TEST(ifile_stream, every_mode_reads_the_exact_bytes) {
  std::vector<fs::path> folders{test_folder()};
  if (fs::is_directory("/dev/shm")) folders.push_back("/dev/shm");
  const std::uint64_t frame = 20 * MiB;  // two readers per frame
  for (const auto& folder : folders) {
    temp_file file(folder, "frames_" + std::to_string(::getpid()), 3 * frame + 12345);
    for (const auto& m : modes) {
      SCOPED_TRACE(std::string(m.name) + " in " + folder.string());
      ifile_stream s;
      ASSERT_TRUE(s.open(file.path.string(), m.mode, m.flags));
      ASSERT_EQ(s.size(), 3 * frame + 12345);
      aligned_buffer all(s.size());
      for (std::uint64_t offset = 0; offset < s.size(); offset += frame) {
        s.seekg(offset);
        s.read(all.data + offset, frame);
        const std::uint64_t expected = std::min(frame, s.size() - offset);
        ASSERT_EQ(s.gcount(), expected);
      }
      EXPECT_TRUE(s.eof());
      EXPECT_TRUE(same_as_file(file.path, all.data, s.size()));
      EXPECT_EQ(s.close(), 3 * frame + 12345);
      EXPECT_FALSE(s.is_open());
    }
  }
}

TEST(ifile_stream, threaded_reads_split_in_16_mib_chunks) {
  temp_file file(test_folder(), "chunks", 40 * MiB);
  ifile_stream s;
  ASSERT_TRUE(s.open(file.path.string(), ifile_stream::mode_in | ifile_stream::mode_threaded,
                     ifile_stream::flag_overlapped | ifile_stream::flag_no_buffering));
  aligned_buffer buffer(40 * MiB);
  struct case_t {
    std::uint64_t count;
    std::size_t readers;
  } cases[] = {{16 * MiB, 1}, {16 * MiB + 1, 2}, {32 * MiB, 2}, {33 * MiB, 3}, {4096, 1}};
  for (const auto& c : cases) {
    s.seekg(std::uint64_t{4096});
    s.read_file(buffer.data, c.count);
    s.wait_async();
    EXPECT_EQ(s.reader_count(), c.readers) << c.count;
    EXPECT_EQ(s.gcount(), c.count);
    EXPECT_EQ(s.tellg(), 4096u) << "threaded reads leave the position";
    EXPECT_TRUE(same_as_file(file.path, buffer.data, c.count, 4096)) << c.count;
  }
}

TEST(ifile_stream, single_overlapped_read_advances_position) {
  temp_file file(test_folder(), "single", 3 * MiB);
  ifile_stream s;
  ASSERT_TRUE(s.open(file.path.string(), ifile_stream::mode_in, ifile_stream::flag_overlapped));
  std::vector<char> buffer(MiB);
  EXPECT_FALSE(s.wait_async()) << "nothing in progress";
  s.seekg(std::uint64_t{100});
  s.read_file(buffer.data(), MiB);
  EXPECT_TRUE(s.wait_async());
  EXPECT_EQ(s.gcount(), MiB);
  EXPECT_EQ(s.tellg(), 100 + MiB);
  EXPECT_TRUE(same_as_file(file.path, buffer.data(), MiB, 100));
}

TEST(ifile_stream, end_of_file_and_failed_open) {
  temp_file file(test_folder(), "small", 100);
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    ifile_stream s;
    ASSERT_TRUE(s.open(file.path.string(), m.mode, m.flags));
    char buffer[16] = {};
    s.seekg(std::uint64_t{96});
    s.read(buffer, 10);
    EXPECT_EQ(s.gcount(), 4u);
    EXPECT_TRUE(s.eof());
    s.read(buffer, 10);  // does nothing at the end
    EXPECT_EQ(s.gcount(), 4u);
    EXPECT_FALSE(s.seekg(0, ifile_stream::beg)) << "not good";
    s.clear();
    EXPECT_TRUE(s.seekg(-10, ifile_stream::end));
    EXPECT_EQ(s.tellg(), 90u);
    EXPECT_FALSE(s.seekg(-200, ifile_stream::cur)) << "before the start";
    EXPECT_EQ(s.tellg(), 90u);
  }
  ifile_stream missing;
  EXPECT_FALSE(missing.open((test_folder() / "does_not_exist").string(), ifile_stream::mode_in, 0));
  EXPECT_TRUE(missing.fail());
  EXPECT_FALSE(missing.seekg(5, ifile_stream::beg));
  EXPECT_EQ(missing.tellg(), 0u);
  missing.seekg(std::uint64_t{5});
  EXPECT_EQ(missing.tellg(), 5u);
}

// A second read started while one is in flight is refused and must not touch
// the readers of the first: the first read still completes, whole, into its
// own buffer.
TEST(ifile_stream, read_in_progress_is_refused_without_touching_readers) {
  temp_file file(test_folder(), "busy", 48 * MiB);
  ifile_stream s;
  ASSERT_TRUE(
      s.open(file.path.string(), ifile_stream::mode_in | ifile_stream::mode_threaded, ifile_stream::flag_overlapped));
  aligned_buffer first(48 * MiB), second(MiB);
  ulra::test::report_capture capture;
  s.read_file(first.data, 48 * MiB);
  s.read_file(second.data, MiB);  // one chunk: would have rebuilt the three readers
  EXPECT_EQ(s.reader_count(), 3u);
  s.wait_async();
  EXPECT_EQ(s.gcount(), 48 * MiB);
  EXPECT_TRUE(same_as_file(file.path, first.data, 48 * MiB));
  ASSERT_EQ(capture.summaries().size(), 1u);
  EXPECT_EQ(capture.summaries()[0], "!async_in_progress_");
}

TEST(ifile_stream, close_waits_for_threaded_read_in_flight) {
  temp_file file(test_folder(), "inflight", 64 * MiB);
  aligned_buffer buffer(64 * MiB);
  {
    ifile_stream s;
    ASSERT_TRUE(
        s.open(file.path.string(), ifile_stream::mode_in | ifile_stream::mode_threaded, ifile_stream::flag_overlapped));
    s.read_file(buffer.data, 64 * MiB);
    EXPECT_EQ(s.close(), 64 * MiB);
    EXPECT_EQ(s.reader_count(), 0u);
    EXPECT_EQ(s.gcount(), 0u);
  }
  EXPECT_TRUE(same_as_file(file.path, buffer.data, 64 * MiB));
}

TEST(handle_closer, closes_queued_descriptors_off_the_caller_thread) {
  int fds[8];
  for (int& fd : fds) fd = ::open("/dev/null", O_RDONLY);
  for (int fd : fds) ulra::system::handle_closer::instance().close_later(fd);
  EXPECT_TRUE(ulra::test::wait_until(
      [&] { return std::all_of(std::begin(fds), std::end(fds), [](int fd) { return ::fcntl(fd, F_GETFD) == -1; }); }));
  EXPECT_EQ(ulra::system::handle_closer::instance().pending(), 0u);

  ulra::test::report_capture capture;
  ulra::system::handle_closer::instance().close_later(-1);
  ASSERT_EQ(capture.summaries().size(), 1u);
  EXPECT_EQ(capture.summaries()[0], "h");
}

}  // namespace

namespace {

// A sparse file past 4 GiB whose data regions straddle the 2^31 and 2^32
// byte offsets, where 32-bit offset arithmetic would go wrong.
struct sparse_file {
  static constexpr std::uint64_t region = 8 * MiB;
  sparse_file(const fs::path& folder, std::uint64_t total) : path(folder / ("sparse_" + std::to_string(::getpid()))) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(total)) == 0;
    std::mt19937_64 random(total);
    std::vector<std::uint64_t> block(region / 8);
    for (std::uint64_t offset : offsets(total)) {
      for (auto& w : block) w = random();
      ok = ok && ::pwrite(fd, block.data(), region, static_cast<off_t>(offset)) == static_cast<ssize_t>(region);
    }
    if (fd >= 0) ::close(fd);
  }
  ~sparse_file() { fs::remove(path); }
  static std::vector<std::uint64_t> offsets(std::uint64_t total) {
    return {0, (1ull << 31) - region / 2, (1ull << 32) - region / 2, total - region};
  }
  fs::path path;
  bool ok = false;
};

}  // namespace

TEST(ifile_stream, multi_gigabyte_file_reads_past_the_32_bit_offsets_in_every_mode) {
  const std::uint64_t total = (1ull << 32) + 16 * MiB + 777;
  if (fs::space(test_folder()).available < 64 * MiB) GTEST_SKIP() << "not enough disk space for the data regions";
  sparse_file file(test_folder(), total);
  ASSERT_TRUE(file.ok) << "the file system refused a sparse file of " << total << " bytes";
  aligned_buffer buffer(sparse_file::region);
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    ifile_stream s;
    ASSERT_TRUE(s.open(file.path.string(), m.mode, m.flags));
    ASSERT_EQ(s.size(), total);
    for (std::uint64_t offset : sparse_file::offsets(total)) {
      SCOPED_TRACE(offset);
      s.seekg(offset);
      s.read(buffer.data, sparse_file::region);
      ASSERT_EQ(s.gcount(), sparse_file::region);
      EXPECT_TRUE(same_as_file(file.path, buffer.data, sparse_file::region, offset));
    }
    // A read across the end returns the short count.
    s.seekg(total - 1000);
    s.read(buffer.data, sparse_file::region);
    EXPECT_EQ(s.gcount(), 1000u);
    EXPECT_TRUE(s.eof());
    EXPECT_TRUE(same_as_file(file.path, buffer.data, 1000, total - 1000));
  }
}

namespace {

// Which of the file's pages are in the page cache, or nothing when that
// cannot be told.
std::vector<bool> cached_pages(const fs::path& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return {};
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  const bool ok = ::mincore(map, size, resident.data()) == 0;
  ::munmap(map, size);
  if (!ok) return {};
  std::vector<bool> cached;
  for (unsigned char r : resident) cached.push_back(r & 1);
  return cached;
}

// Drops this one file's pages from the page cache (after writing them back).
bool evict(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// A frame whose length is not a whole number of sectors still has its whole
// sectors read direct; only the ragged tail goes through the page cache.
TEST(ifile_stream, no_buffering_reads_whole_sectors_direct_and_only_the_tail_buffered) {
  const std::uint64_t size = 16 * MiB + 2 * 4096 + 100;  // second chunk: two sectors and 100 bytes
  if (::sysconf(_SC_PAGESIZE) != 4096) GTEST_SKIP() << "page size is not 4096";
  temp_file file(test_folder(), "direct_tail", size);
  const mode_case direct_modes[] = {modes[3], modes[4]};
  for (const auto& m : direct_modes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(evict(file.path));
    const std::vector<bool> before = cached_pages(file.path, size);
    if (before.empty() || std::find(before.begin(), before.end(), true) != before.end())
      GTEST_SKIP() << "the page cache of the file cannot be observed or emptied here";
    ifile_stream s;
    ASSERT_TRUE(s.open(file.path.string(), m.mode, m.flags));
    if (!s.is_direct()) GTEST_SKIP() << "the file system refuses direct I/O";
    aligned_buffer buffer(size);
    s.read(buffer.data, size);
    ASSERT_EQ(s.gcount(), size);
    const std::vector<bool> after = cached_pages(file.path, size);  // before `cmp` reads the file
    EXPECT_TRUE(same_as_file(file.path, buffer.data, size));
    ASSERT_EQ(after.size(), before.size());
    const std::size_t whole = size / 4096;
    EXPECT_EQ(std::count(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(whole), true), 0)
        << "whole sectors went through the page cache";
    EXPECT_TRUE(after.back()) << "the tail is read buffered";
  }
}
