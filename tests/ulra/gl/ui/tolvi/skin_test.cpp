#include "ulra/gl/ui/tolvi/skin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <sys/stat.h>

#include "support/report_capture.h"
#include "support/temp_folder.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"
#include "ulra/system/png_file.h"

namespace ulra::tolvi::test {

namespace {

// The list of available skins lives for the whole process; a test that
// depends on its report flags starts from an empty list and puts the old one
// back.
class scoped_available_skins {
 public:
  scoped_available_skins() : saved_(skin::available_skins()) { skin::available_skins().clear(); }
  ~scoped_available_skins() { skin::available_skins() = saved_; }

 private:
  skin::available_list saved_;
};

class skin_test : public tolvi_test {};

TEST_F(skin_test, types_without_pictures_are_found_empty_without_a_report) {
  ulra::test::report_capture capture;
  skin s;
  for (skin_type t : {4, 5, 46, 54, 68, 137}) {
    for (skin_state st : {skin_state::free, skin_state::hover, skin_state::selected}) {
      const auto [found, texture] = s.get_texture(t, st, 0);
      EXPECT_TRUE(found) << t;
      EXPECT_EQ(texture, nullptr) << t;
    }
  }
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(skin_test, an_unknown_type_is_reported_at_most_every_ten_seconds) {
  scoped_available_skins list;
  clock.advance_ms(60'000);  // away from any earlier report of this process
  ulra::test::report_capture capture;
  skin s;
  EXPECT_EQ(s.get_texture(2, skin_state::free), (std::pair<bool, gl::texture*>{false, nullptr}));
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].level, log_level_warning);
  EXPECT_EQ(capture.records()[0].text,
            "Skin type 2 could not be found in the list of available skins!\n"
            "(Note: This issue may have been triggered several times.)");
  clock.advance_ms(9'999);
  s.get_texture(300, skin_state::hover);  // another type shares the period
  EXPECT_EQ(capture.records().size(), 1u);
  clock.advance_ms(1);
  s.get_texture(2, skin_state::free);
  EXPECT_EQ(capture.records().size(), 2u);
}

TEST_F(skin_test, a_missing_picture_is_reported_once_per_run_even_across_reloads) {
  scoped_available_skins list;
  ulra::test::temp_folder folder;  // empty: every slot stays empty, no GL is touched
  skin s;
  s.load(folder.path().string());
  EXPECT_EQ(s.get_folder(), folder.path().string());
  EXPECT_EQ(s.texture_count(), 0u);
  EXPECT_EQ(skin::available_skins().size(), skin_files().size());
  EXPECT_EQ(skin::available_skins().at(1 * 4 + 1).name, "button_free");

  ulra::test::report_capture capture;
  EXPECT_EQ(s.get_texture(1, skin_state::free), (std::pair<bool, gl::texture*>{false, nullptr}));
  s.get_texture(1, skin_state::free);
  s.load(folder.path().string());
  s.get_texture(1, skin_state::free);
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].text, "Could not find texture for skin : 1 (button_free)");
  EXPECT_EQ(capture.records()[0].module, "");
  // The hover slot of type 1 has its own entry and its own single report.
  s.get_texture(1, skin_state::hover);
  s.get_texture(1, skin_state::hover);
  ASSERT_EQ(capture.records().size(), 2u);
  EXPECT_EQ(capture.records()[1].text, "Could not find texture for skin : 1 (button_hover)");
  // A selected request of a type with no selected file falls back to its
  // free entry only when a free texture exists; with none, the key has no
  // entry and counts as unknown.
  EXPECT_FALSE(s.get_texture(41, skin_state::selected).first);
}

TEST_F(skin_test, a_hostile_skin_folder_loads_without_blocking_or_allocating_much) {
  scoped_available_skins list;
  ulra::test::temp_folder folder;
  // A FIFO (reading would block), a folder, an empty file and a picture of
  // more than 4 Mi pixels, each under a skin file's name.
  ASSERT_EQ(0, ::mkfifo((folder / "button_free.png").c_str(), 0600));
  std::filesystem::create_directory(folder / "combo_free.png");
  std::ofstream(folder / "widget_scroll.png").close();
  picture<std::uint8_t, 4> big(4097, 1025);
  std::memset(big.data(), 0, static_cast<std::size_t>(big.data_size()));
  ASSERT_TRUE(system::save_png((folder / "error.png").string(), big).ok());
  skin s;
  s.load(folder.path().string());
  EXPECT_EQ(s.texture_count(), 0u);
  ulra::test::report_capture capture;
  for (skin_type t : {1, 3, 6, 16}) EXPECT_EQ(s.get_texture(t, skin_state::free).second, nullptr);
  EXPECT_EQ(capture.count("Could not find texture for skin : "), 4);
}

TEST_F(skin_test, the_file_table_has_one_entry_per_slot) {
  std::set<std::pair<skin_type, skin_state>> slots;
  std::set<skin_type> types;
  int scale_one = 0;
  for (const skin_file& f : skin_files()) {
    EXPECT_TRUE(slots.insert({f.type, f.state}).second) << f.type;
    types.insert(f.type);
    scale_one += f.scale_one;
  }
  EXPECT_EQ(slots.size(), 375u);
  EXPECT_EQ(types.size(), 220u);
  EXPECT_EQ(scale_one, 1);
  auto file_of = [](skin_type t, skin_state st) -> std::string {
    for (const skin_file& f : skin_files())
      if (f.type == t && f.state == st) return f.file;
    return {};
  };
  EXPECT_EQ(file_of(40, skin_state::free), "eye_selected.png");
  EXPECT_EQ(file_of(40, skin_state::selected), "eye_free.png");
  EXPECT_EQ(file_of(140, skin_state::selected), "matrix_hover_kaveli.png");
  EXPECT_EQ(file_of(105, skin_state::free), "grid_color.png");
  EXPECT_EQ(file_of(41, skin_state::selected), "");
}

TEST_F(skin_test, the_default_skin_generator_writes_every_picture) {
  ulra::test::temp_folder folder;
  ASSERT_TRUE(write_default_skin(folder.path().string()).ok());
  std::set<std::string> names;
  for (const skin_file& f : skin_files()) names.insert(f.file);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(names.count(entry.path().filename().string()), 1u) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, names.size());

  struct expected_size {
    const char* file;
    std::int32_t width, height;
  };
  for (const expected_size& e : {expected_size{"button_free.png", 128, 64}, expected_size{"grid_color.png", 16, 16},
                                 expected_size{"widget_close_free.png", 64, 64},
                                 expected_size{"widget_bar_rectangle_free.png", 256, 64}}) {
    picture<std::uint8_t, 4> p;
    ASSERT_TRUE(system::load_png((folder / e.file).string(), p).ok()) << e.file;
    EXPECT_EQ(p.width(), e.width) << e.file;
    EXPECT_EQ(p.height(), e.height) << e.file;
  }
  // Free and selected pictures differ, so a pressed control shows.
  const auto free_pic = draw_skin_picture("widget_close_free.png");
  const auto selected_pic = draw_skin_picture("widget_close_selected.png");
  ASSERT_EQ(free_pic.data_size(), selected_pic.data_size());
  EXPECT_NE(0, std::memcmp(free_pic.data(), selected_pic.data(), static_cast<std::size_t>(free_pic.data_size())));
  // A symbol is drawn: the close button is not blank.
  std::int32_t opaque = 0;
  for (std::int32_t i = 0; i < free_pic.width() * free_pic.height(); ++i) opaque += free_pic.data()[i * 4 + 3] > 128;
  EXPECT_GT(opaque, 1000);
}

TEST_F(skin_test, the_generator_reports_a_folder_it_cannot_make) {
  ulra::test::temp_folder folder;
  const std::string blocker = (folder / "file").string();
  std::ofstream(blocker) << "x";
  const status_t result = write_default_skin(blocker + "/skin");
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.message.find(blocker), std::string::npos);
}

}  // namespace

}  // namespace ulra::tolvi::test
