#include "ulra/system/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/report_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using ulra::system::write_zip;
using ulra::system::zip_settings;

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::uint32_t u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}
std::uint32_t u32(const std::string& b, std::size_t at) {
  return u16(b, at) | u16(b, at + 2) << 16;
}

// Both independent tools accept the archive.
void expect_tools_accept(const fs::path& archive) {
  const std::string quoted = "'" + archive.string() + "'";
  EXPECT_EQ(std::system(("unzip -tq " + quoted + " >/dev/null 2>&1").c_str()), 0) << "unzip -t " << archive;
  EXPECT_EQ(std::system(("python3 -m zipfile -t " + quoted + " >/dev/null 2>&1").c_str()), 0)
      << "python3 -m zipfile -t " << archive;
}

TEST(zip_writer, entry_names_are_relative) {
  struct name_case {
    const char* path;
    const char* name;
  };
  const name_case cases[] = {
      {"C:\\b.txt", "b.txt"},
      {"C:\\shows\\a.txt", "shows/a.txt"},
      {"\\\\server\\share\\c.txt", "server/share/c.txt"},
      {"/media/show/x.png", "media/show/x.png"},
      {"/media/../../etc/passwd", "media/etc/passwd"},
      {"./a/./b", "a/b"},
      {"..", "unnamed"},
  };
  for (const auto& c : cases) EXPECT_EQ(ulra::system::zip_entry_name(c.path), c.name) << c.path;
  // Nothing else left: the last component is the name, never an absolute path.
  EXPECT_EQ(ulra::system::zip_entry_name("/"), "unnamed");
}

TEST(zip_writer, archive_opens_in_unzip_and_python_with_every_byte) {
  ulra::test::temp_folder folder("kaveli_zip_");
  std::mt19937 random(7);
  std::string noise(100'000, '\0');  // incompressible and larger than a chunk
  for (char& c : noise) c = static_cast<char>(random());
  write_file(folder / "src" / "noise.bin", noise);
  write_file(folder / "src" / "text.txt", std::string(50'000, 'a'));
  write_file(folder / "src" / "empty.txt", "");
  const fs::path archive = folder / "out.zip";
  const std::vector<std::string> paths = {(folder / "src" / "text.txt").string(),
                                          (folder / "src" / "noise.bin").string(),
                                          (folder / "src" / "text.txt").string(),  // twice: one entry
                                          (folder / "src" / "empty.txt").string()};
  ASSERT_TRUE(write_zip(zip_settings(), archive.string(), paths));
  expect_tools_accept(archive);

  const fs::path out = folder / "extracted";
  fs::create_directory(out);
  ASSERT_EQ(std::system(("cd '" + out.string() + "' && unzip -q '" + archive.string() + "'").c_str()), 0);
  const fs::path root = out / folder.path().relative_path() / "src";
  EXPECT_EQ(read_file(root / "noise.bin"), noise);
  EXPECT_EQ(read_file(root / "text.txt"), std::string(50'000, 'a'));
  EXPECT_TRUE(fs::exists(root / "empty.txt"));

  // The layout: three entries in path order, DOS date 545 and time 0, the empty
  // file as the empty deflate stream.
  const std::string bytes = read_file(archive);
  const std::size_t end = bytes.size() - 22;
  ASSERT_EQ(u32(bytes, end), 0x06054b50u);
  EXPECT_EQ(u16(bytes, end + 8), 3u);
  std::size_t record = u32(bytes, end + 16);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(u32(bytes, record), 0x02014b50u);
    EXPECT_EQ(u16(bytes, record + 12), 0u);
    EXPECT_EQ(u16(bytes, record + 14), 545u);
    const std::size_t name_length = u16(bytes, record + 28);
    names.push_back(bytes.substr(record + 46, name_length));
    if (names.back().ends_with("empty.txt")) {
      EXPECT_EQ(u32(bytes, record + 20), 2u);
      EXPECT_EQ(u32(bytes, record + 24), 0u);
      EXPECT_EQ(u32(bytes, record + 16), 0u);
    }
    record += 46 + name_length;
  }
  EXPECT_TRUE(names[0].ends_with("src/empty.txt"));
  EXPECT_TRUE(names[1].ends_with("src/noise.bin"));
  EXPECT_TRUE(names[2].ends_with("src/text.txt"));
  EXPECT_NE(names[0][0], '/');
}

TEST(zip_writer, missing_sources_are_named_and_left_out) {
  ulra::test::temp_folder folder("kaveli_zip_");
  ulra::test::report_capture capture;
  const fs::path archive = folder / "empty.zip";
  ASSERT_TRUE(write_zip(zip_settings(), archive.string(), {(folder / "missing.txt").string()}));
  EXPECT_EQ(capture.count("missing.txt, left out of the archive"), 1);
  const std::string bytes = read_file(archive);
  ASSERT_EQ(bytes.size(), 22u);  // the end record alone
  EXPECT_EQ(u16(bytes, 8), 0u);
  EXPECT_EQ(u32(bytes, 12), 0u);
  EXPECT_EQ(u32(bytes, 16), 0u);
  // An empty archive is byte for byte what Python writes for one; unzip only
  // warns that it is empty (exit code 1).
  const std::string quoted = "'" + archive.string() + "'";
  EXPECT_EQ(std::system(("python3 -m zipfile -t " + quoted + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(zip_writer, a_failed_export_keeps_the_previous_archive) {
  ulra::test::temp_folder folder("kaveli_zip_");
  ulra::test::report_capture capture;
  write_file(folder / "a.txt", "alpha");
  const fs::path archive = folder / "keep.zip";
  ASSERT_TRUE(write_zip(zip_settings(), archive.string(), {(folder / "a.txt").string()}));
  const std::string before = read_file(archive);
  zip_settings unknown;
  unknown.method_ = 12;  // bzip2: not written by this writer
  EXPECT_FALSE(write_zip(unknown, archive.string(), {(folder / "a.txt").string()}));
  EXPECT_EQ(read_file(archive), before);
  // An archive path in a folder that cannot be made.
  write_file(folder / "file", "");
  EXPECT_FALSE(write_zip(zip_settings(), (folder / "file" / "x.zip").string(), {(folder / "a.txt").string()}));
}

TEST(zip_writer, stored_entries_open_too) {
  ulra::test::temp_folder folder("kaveli_zip_");
  write_file(folder / "a.txt", "alpha");
  zip_settings stored;
  stored.method_ = 0;
  ASSERT_TRUE(write_zip(stored, (folder / "s.zip").string(), {(folder / "a.txt").string()}));
  expect_tools_accept(folder / "s.zip");
}

// A file whose compressed form is too large to hold in memory is compressed
// a second time straight into the archive.
TEST(zip_writer, a_large_file_is_streamed_into_the_archive) {
  ulra::test::temp_folder folder("kaveli_zip_");
  std::mt19937_64 random(11);
  std::string noise(70u << 20, '\0');
  for (std::size_t i = 0; i + 8 <= noise.size(); i += 8) {
    const std::uint64_t v = random();
    std::memcpy(&noise[i], &v, 8);
  }
  write_file(folder / "big.bin", noise);
  ASSERT_TRUE(write_zip(zip_settings(), (folder / "big.zip").string(), {(folder / "big.bin").string()}));
  expect_tools_accept(folder / "big.zip");
}

TEST(zip_writer, stream_helpers) {
  std::istringstream in(std::string(40'000, 'z'));
  std::string compressed;
  EXPECT_EQ(ulra::system::compress_stream(in, compressed, 6), 0);
  EXPECT_LT(compressed.size(), 1000u);
  std::istringstream text("123456789");
  EXPECT_EQ(ulra::system::crc32_stream(text), 0xCBF43926u);  // the CRC-32 check value
  std::istringstream nothing("");
  std::string empty;
  EXPECT_EQ(ulra::system::compress_stream(nothing, empty, 6), 0);
  EXPECT_EQ(empty.size(), 2u);
}

}  // namespace
