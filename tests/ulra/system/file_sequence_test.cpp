#include "ulra/system/file_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/report_capture.h"
#include "support/temp_folder.h"
#include "ulra/system/media_extension.h"

namespace {

namespace fs = std::filesystem;
using ulra::system::sequence_info;

std::vector<std::string> in_folder(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const auto& n : names) paths.push_back(folder + "/" + n);
  return paths;
}

struct expected_record {
  std::string base;
  std::string extension;
  std::uint64_t start, length, digits;
};

void expect_records(const std::vector<sequence_info>& found, const std::vector<expected_record>& expected) {
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].get_base_name(), expected[i].base) << i;
    EXPECT_EQ(found[i].get_extension(), expected[i].extension) << i;
    EXPECT_EQ(found[i].get_sequence_start(), expected[i].start) << i;
    EXPECT_EQ(found[i].get_sequence_length(), expected[i].length) << i;
    EXPECT_EQ(found[i].get_num_digits(), expected[i].digits) << i;
  }
}

TEST(sequence_info, naming_and_validity) {
  const sequence_info none;
  EXPECT_EQ(none.get_file_name(0), "");
  EXPECT_EQ(none.get_name(), ".seq");
  EXPECT_FALSE(none.is_valid());

  const sequence_info shot("/seq", "shot_", ".png", 3, 9, 4);
  EXPECT_TRUE(shot.is_valid());
  EXPECT_EQ(shot.get_file_name(0), "shot_0009.png");
  EXPECT_EQ(shot.get_file_name(2), "shot_0011.png");
  EXPECT_EQ(shot.get_file_path(1), "/seq/shot_0010.png");
  EXPECT_EQ(shot.get_sequence_name(), "shot");
  EXPECT_EQ(shot.get_name(), "shot.seq");
  EXPECT_EQ(sequence_info("/s", "a", ".png", 1, 12345, 4).get_file_name(0), "a12345.png");
  EXPECT_EQ(sequence_info("/s", "a-", ".png", 1, 1, 4).get_sequence_name(), "a");
  EXPECT_EQ(sequence_info("/s", "a__", ".png", 1, 1, 4).get_sequence_name(), "a_");
  EXPECT_FALSE(sequence_info("/s", "a", ".png", 0, 1, 4).is_valid());
  EXPECT_FALSE(sequence_info("/s", "a", ".png", 1, sequence_info::no_start, 4).is_valid());
}

TEST(sequence_info, comparisons) {
  const sequence_info a("/s", "img_", ".png", 3, 1, 3), b("/s", "img_", ".png", 2, 5, 3);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a.is_same_sequence(b));
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_FALSE(a.is_same_sequence(sequence_info("/s", "img_", ".png", 3, 1, 2)));
  EXPECT_FALSE(a.is_same_sequence(sequence_info("/t", "img_", ".png", 3, 1, 3)));
}

TEST(sequence_info, tag_format_round_trip_keeps_spaces_and_escapes) {
  const sequence_info original("/media/my shots & <takes>", "take 1_", ".PNG", 250, 7, 5);
  std::stringstream s;
  original.write(s);
  EXPECT_NE(s.str().find("<sequence_name_>\ntake 1\n</sequence_name_>\n"), std::string::npos);
  sequence_info read;
  ASSERT_TRUE(read.read(s));
  EXPECT_EQ(read, original);
  EXPECT_EQ(read.get_base_name(), "take 1_");
  EXPECT_EQ(read.get_directory(), "/media/my shots & <takes>");
  EXPECT_TRUE(read.is_valid());

  std::istringstream other("<something_else>\n1\n</something_else>\n");
  sequence_info untouched;
  EXPECT_FALSE(untouched.read(other));
  EXPECT_EQ(other.tellg(), 0);
}

TEST(sequence_info, a_stored_record_asking_for_absurd_widths_is_invalid) {
  std::istringstream s(
      "<sequence_info>\n<sequence_length_>\n3\n</sequence_length_>\n<sequence_start_>\n1\n</sequence_start_>\n"
      "<num_digits_>\n100000000000\n</num_digits_>\n<directory_>\n/s\n</directory_>\n<base_name_>\na\n</base_name_>\n"
      "<sequence_name_>\na\n</sequence_name_>\n<extension_>\n.png\n</extension_>\n</sequence_info>\n");
  sequence_info read;
  ASSERT_TRUE(read.read(s));
  EXPECT_FALSE(read.is_valid());
  EXPECT_EQ(read.get_file_name(0), "");  // no 100-gigabyte name
}

TEST(find_sequences, detection_table) {
  struct detection_case {
    const char* name;
    std::vector<std::string> files;
    std::vector<expected_record> records;
    std::size_t leftover;
  };
  const detection_case cases[] = {
      {"gap splits",
       {"img_001.png", "img_002.png", "img_003.png", "img_005.png", "img_006.png"},
       {{"img_", ".png", 1, 3, 3}, {"img_", ".png", 5, 2, 3}},
       0},
      {"digit counts differ",
       {"img_1.png", "img_2.png", "img_9.png", "img_10.png", "img_11.png", "img_12.png"},
       {{"img_", ".png", 1, 2, 1}, {"img_", ".png", 10, 3, 2}},
       1},
      {"digits only", {"0001.png", "0002.png"}, {}, 2},
      {"lone frame", {"img_007.png"}, {}, 1},
      {"upper case", {"IMG_001.PNG", "IMG_002.PNG"}, {{"IMG_", ".PNG", 1, 2, 3}}, 0},
      {"not images", {"a_1.txt", "a_2.txt", "b1.mov", "b2.mov"}, {}, 4},
      {"frame numbers beyond 64 bits", {"x1234567890123456789.png", "x1234567890123456790.png"}, {}, 2},
      {"extensions apart", {"a1.png", "a2.PNG", "a3.png"}, {}, 3},
      {"files sorting between frames stay",
       {"shot_001.png", "shot_0015.png", "shot_001.png.xmp", "shot_002.png", "shot_002.txt"},
       {{"shot_", ".png", 1, 2, 3}},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> paths = in_folder("/seq", c.files);
    expect_records(ulra::system::find_sequences(paths), c.records);
    EXPECT_EQ(paths.size(), c.leftover);
  }
}

TEST(find_sequences, leftovers_are_sorted_and_folders_apart) {
  std::vector<std::string> paths = {"/b/s_01.jpg", "/b/s_02.jpg", "/a/readme.txt", "/a/s_01.jpg", "/a/s_02.jpg",
                                    "/a/s_03.jpg", "/a/s_09.jpg"};
  const auto found = ulra::system::find_sequences(paths);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].get_directory(), "/a");
  EXPECT_EQ(found[0].get_sequence_length(), 3u);
  EXPECT_EQ(found[1].get_directory(), "/b");
  EXPECT_EQ(paths, (std::vector<std::string>{"/a/readme.txt", "/a/s_09.jpg"}));
}

TEST(find_sequences, merge_joins_the_runs_of_one_sequence_across_gaps) {
  std::vector<std::string> paths =
      in_folder("/seq", {"img_001.png", "img_002.png", "img_003.png", "img_005.png", "img_006.png", "z_1.png", "z_2.png"});
  const auto merged = ulra::system::merge_sequences(ulra::system::find_sequences(paths));
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].get_sequence_start(), 1u);
  EXPECT_EQ(merged[0].get_sequence_length(), 6u);
  EXPECT_EQ(merged[1].get_base_name(), "z_");
}

TEST(find_sequences, in_a_folder_with_validation) {
  ulra::test::temp_folder folder("kaveli_seq_");
  for (const char* name : {"shot_0001.exr", "shot_0002.exr", "shot_0003.exr", "notes.txt"})
    std::ofstream(folder / name) << "x";
  fs::create_directory(folder / "shot_0004.exr");  // a folder is no frame
  auto found = ulra::system::find_sequences_in_folder(folder.path().string());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].get_sequence_length(), 3u);
  EXPECT_TRUE(found[0].validate(true));
  fs::remove(folder / "shot_0003.exr");
  EXPECT_FALSE(found[0].validate(true));
  EXPECT_FALSE(found[0].is_valid());
  EXPECT_TRUE(found[0].validate(false));

  ulra::test::temp_folder only_folders("kaveli_seq_");
  fs::create_directory(only_folders / "a_1.png");
  fs::create_directory(only_folders / "a_2.png");
  EXPECT_TRUE(ulra::system::find_sequences_in_folder(only_folders.path().string()).empty());
  EXPECT_TRUE(ulra::system::find_sequences_in_folder((folder / "missing").string()).empty());
}

TEST(media_extension, classes) {
  EXPECT_EQ(ulra::media::extension_class(".PNG"), 15);
  EXPECT_EQ(ulra::media::extension_class(".jpeg"), 14);
  EXPECT_EQ(ulra::media::extension_class(".seq"), 19);
  EXPECT_EQ(ulra::media::extension_class(".cube"), 41);
  EXPECT_EQ(ulra::media::extension_class(""), -1);
  EXPECT_EQ(ulra::media::extension_class(".gif"), -1);
}

}  // namespace
