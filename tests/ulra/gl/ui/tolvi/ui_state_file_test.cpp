#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/scoped_setting.h"
#include "support/temp_folder.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/ui_state_file.h"

namespace ulra::tolvi::test {
namespace {

using ui_state_test = tolvi_test;

std::string written(const ui_state& state) {
  std::ostringstream os;
  write_ui_state(os, state);
  return os.str();
}

ui_state sample_state() {
  ui_state s;
  s.zoom = 1.75f;
  s.pan = {-12, 34};
  s.ui_scale = 1.5f;
  s.snap_distance = 7;
  s.alpha = 0.123456789f;
  s.brightness = 1.25f;
  s.colour_brightness = 0.8f;
  s.bookmarks = std::vector<file_dialog_bookmark>{{"My shows", "/media/shows/season one"}, {"", "/tmp"}};
  s.workspaces = {"<tolvi_workspace> </tolvi_workspace> ", "one", "two", "three", "four"};
  return s;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

TEST_F(ui_state_test, the_element_is_written_in_its_fixed_layout) {
  ui_state s;
  s.zoom = 2.0f;
  s.pan = {3, -4};
  s.brightness = 0.5f;  // written as 1
  s.bookmarks = std::vector<file_dialog_bookmark>{{"a b", "/x"}};
  s.workspaces = {"w0", "", "", "", ""};
  EXPECT_EQ(written(s),
            "<tolvi_save_v2>\n"
            "<zui_zoom> 2 </zui_zoom> <zui_pan> 3 -4 </zui_pan> <system_zoom> 1 </system_zoom> "
            "<snap_dist> 10 </snap_dist> <widget_opacity_v2> 1 </widget_opacity_v2> "
            "<global_brightness_v2> 1 </global_brightness_v2> <color_brightness_v2> 1 </color_brightness_v2> \n"
            "<file_dialog_bookmarks>\n"
            "<bookmark_item>\n<name>\na b\n</name>\n<path>\n/x\n</path>\n</bookmark_item>\n"
            "</file_dialog_bookmarks>\n \n"
            "<tolvi_wp>\nw0\n</tolvi_wp>\n\n<tolvi_wp>\n\n</tolvi_wp>\n\n<tolvi_wp>\n\n</tolvi_wp>\n"
            "\n<tolvi_wp>\n\n</tolvi_wp>\n\n<tolvi_wp>\n\n</tolvi_wp>\n"
            "</tolvi_save_v2>\n");
}

TEST_F(ui_state_test, writing_then_reading_gives_every_value_back_exactly) {
  const ui_state saved = sample_state();
  std::istringstream is(written(saved) + "next");
  ui_state read;
  ulra::test::report_capture capture;
  EXPECT_EQ(read_ui_state(is, read, *root()), ui_state_read::complete);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(read.zoom, saved.zoom);
  EXPECT_EQ(read.pan, saved.pan);
  EXPECT_EQ(read.ui_scale, saved.ui_scale);
  EXPECT_EQ(read.snap_distance, saved.snap_distance);
  EXPECT_EQ(read.alpha, saved.alpha);  // more than six significant digits
  EXPECT_EQ(read.brightness, saved.brightness);
  EXPECT_EQ(read.colour_brightness, saved.colour_brightness);
  EXPECT_EQ(read.bookmarks, saved.bookmarks);
  EXPECT_EQ(read.workspaces, saved.workspaces);
  std::string rest;
  is >> rest;
  EXPECT_EQ(rest, "next");
}

// The reader drops one carriage return from a line's end (older files end
// their lines with "\r\n"); a workspace text that ends in one keeps it.
TEST_F(ui_state_test, a_workspace_text_ending_in_carriage_returns_round_trips) {
  ui_state saved = sample_state();
  saved.workspaces[0] = "<tolvi_workspace> a\r\r";
  std::istringstream is(written(saved));
  ui_state read;
  EXPECT_EQ(read_ui_state(is, read, *root()), ui_state_read::complete);
  EXPECT_EQ(read.workspaces[0], saved.workspaces[0]);
}

TEST_F(ui_state_test, values_out_of_range_are_not_taken) {
  ui_state s;
  s.zoom = 1.5f;
  std::istringstream is(
      "<tolvi_save_v2> <zui_zoom> 5 </zui_zoom> <widget_opacity_v2> nan </widget_opacity_v2> </tolvi_save_v2>");
  ulra::test::report_capture capture;
  EXPECT_EQ(read_ui_state(is, s, *root()), ui_state_read::complete);
  EXPECT_EQ(s.zoom, 1.5f);  // silently
  EXPECT_EQ(s.alpha, 1.0f);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"std::isfinite(value)"});
}

TEST_F(ui_state_test, an_empty_bookmark_list_empties_the_list_and_none_keeps_it) {
  ui_state s;
  std::istringstream with_list("<tolvi_save_v2> <file_dialog_bookmarks> </file_dialog_bookmarks> </tolvi_save_v2>");
  read_ui_state(with_list, s, *root());
  ASSERT_TRUE(s.bookmarks.has_value());
  EXPECT_TRUE(s.bookmarks->empty());

  ui_state t;
  std::istringstream without("<tolvi_save_v2> </tolvi_save_v2>");
  read_ui_state(without, t, *root());
  EXPECT_FALSE(t.bookmarks.has_value());
}

TEST_F(ui_state_test, workspace_slots_are_counted_by_element) {
  ui_state s;
  s.workspaces = {"k0", "k1", "k2", "k3", "k4"};
  std::istringstream is(
      "<tolvi_save_v2>\n"
      "<tolvi_wp>\nnew0\n</tolvi_wp>\n"
      "<tolvi_wp>\n\n</tolvi_wp>\n"  // empty: slot 1 keeps its text
      "<tolvi_wp>\nnew2\n</tolvi_wp>\n"
      "<tolvi_wp>\nnew3\n</tolvi_wp>\n"
      "<tolvi_wp>\nnew4\n</tolvi_wp>\n"
      "<tolvi_wp>\nsixth\n</tolvi_wp>\n"
      "</tolvi_save_v2>\n");
  ulra::test::report_capture capture;
  EXPECT_EQ(read_ui_state(is, s, *root()), ui_state_read::complete);
  EXPECT_EQ(s.workspaces, (std::array<std::string, 5>{"new0", "k1", "new2", "new3", "new4"}));
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"token.find( \"</tolvi_wp>\" ) != ::std::string::npos"});
}

TEST_F(ui_state_test, the_older_element_is_read_and_the_stream_goes_on_after_it) {
  auto* panel = new test_container("panel", 10);
  root()->add_container(panel);
  auto* button = new test_item("button", 11);
  panel->add_item(button);
  ui_state s;
  std::istringstream is(
      "<tolvi> <zui_zoom> 2 </zui_zoom> <text_color> 0.25 0.5 1 </text_color> <widget_opacity> 0.5 </widget_opacity> "
      "<widget_pos> 11 30 40 </widget_pos> <widget_visibility> 11 0 </widget_visibility> "
      "<widget_visibility> 10 0 </widget_visibility> <widget_pos> 99 1 1 </widget_pos> </tolvi> <next>");
  EXPECT_EQ(read_ui_state(is, s, *root()), ui_state_read::complete);
  EXPECT_EQ(s.zoom, 2.0f);
  EXPECT_EQ(s.alpha, 0.5f);
  EXPECT_EQ(s.text_colour, (std::array<double, 3>{0.25, 0.5, 1.0}));
  EXPECT_EQ(button->get_position(), (ivec2{30, 40}));
  EXPECT_EQ(button->get_placement(), 0);
  EXPECT_TRUE(button->is_visible());  // a button is no container
  EXPECT_FALSE(panel->is_visible());
  std::string rest;
  is >> rest;
  EXPECT_EQ(rest, "<next>");
}

TEST_F(ui_state_test, another_element_is_left_where_it_was) {
  ui_state s = sample_state();
  std::istringstream is("<tolvi_event_v2> </tolvi_event_v2>");
  EXPECT_EQ(read_ui_state(is, s, *root()), ui_state_read::absent);
  std::string rest;
  is >> rest;
  EXPECT_EQ(rest, "<tolvi_event_v2>");
  EXPECT_EQ(s.zoom, sample_state().zoom);
}

TEST_F(ui_state_test, bad_elements_are_reported_once_and_keep_what_was_read) {
  struct bad_case {
    const char* name;
    std::string text;
    ui_state_read result;
    std::vector<std::string> reports;
    float zoom;
  };
  const std::vector<bad_case> cases{
      {"misplaced closing tag", "<tolvi_save_v2> <zui_zoom> 2 </zoom> </tolvi_save_v2>", ui_state_read::complete,
       {"token == \"</zui_zoom>\""}, 2.0f},
      {"malformed number", "<tolvi_save_v2> <zui_zoom> 2 </zui_zoom> <snap_dist> x </snap_dist> </tolvi_save_v2>",
       ui_state_read::incomplete, {"token == \"</tolvi_save_v2>\""}, 2.0f},
      {"pan beyond the integer range", "<tolvi_save_v2> <zui_pan> 1e20 5 </zui_pan> </tolvi_save_v2>",
       ui_state_read::incomplete, {"token == \"</tolvi_save_v2>\""}, 1.0f},
      {"truncated after a value", "<tolvi_save_v2> <zui_zoom> 2", ui_state_read::incomplete,
       {"token == \"</tolvi_save_v2>\""}, 2.0f},
      {"bookmark text cut short", "<tolvi_save_v2>\n<file_dialog_bookmarks>\n<bookmark_item>\n<name>\nhalf",
       ui_state_read::incomplete, {"token == close_tag"}, 1.0f},
      {"workspace text missing", "<tolvi_save_v2>\n<tolvi_wp>\n", ui_state_read::incomplete,
       {"token == \"</tolvi_save_v2>\""}, 1.0f},
      {"older element truncated", "<tolvi> <zui_zoom> 3 </zui_zoom>", ui_state_read::incomplete,
       {"token == \"</tolvi>\""}, 3.0f},
  };
  for (const bad_case& c : cases) {
    ui_state s;
    s.bookmarks = std::vector<file_dialog_bookmark>{{"kept", "/kept"}};
    std::istringstream is(c.text);
    ulra::test::report_capture capture;
    EXPECT_EQ(read_ui_state(is, s, *root()), c.result) << c.name;
    EXPECT_EQ(capture.expressions(), c.reports) << c.name;
    EXPECT_EQ(s.zoom, c.zoom) << c.name;
    EXPECT_EQ(s.bookmarks->size(), 1u) << c.name;  // a list cut short replaces nothing
  }
}

TEST_F(ui_state_test, every_truncation_of_a_saved_element_reads_without_harm) {
  const std::string text = written(sample_state());
  for (std::size_t n = 0; n + 1 < text.size(); ++n) {  // the last is the closing tag's line feed
    ui_state s;
    std::istringstream is(text.substr(0, n));
    ulra::test::report_capture capture;
    const ui_state_read result = read_ui_state(is, s, *root());
    EXPECT_NE(result, ui_state_read::complete) << n;
    // A cut inside the opening tag leaves no element; any later cut is one
    // fault, reported once.
    EXPECT_EQ(capture.asserts().size(), result == ui_state_read::absent ? 0u : 1u) << n;
    EXPECT_EQ(result == ui_state_read::absent, n < std::string("<tolvi_save_v2>").size()) << n;
  }
}

TEST_F(ui_state_test, a_bookmark_that_would_end_its_text_early_is_left_out) {
  ui_state s;
  s.bookmarks = std::vector<file_dialog_bookmark>{
      {"fine\nname", "/a"}, {"bad\n</name>\nname", "/b"}, {"c", "/c\r\n</path>\r"}, {"last", "/d"}};
  ulra::test::report_capture capture;
  const std::string text = written(s);
  EXPECT_EQ(capture.asserts().size(), 2u);
  ui_state read;
  std::istringstream is(text);
  EXPECT_EQ(read_ui_state(is, read, *root()), ui_state_read::complete);
  EXPECT_EQ(read.bookmarks, (std::vector<file_dialog_bookmark>{{"fine\nname", "/a"}, {"last", "/d"}}));
}

TEST_F(ui_state_test, a_bookmark_list_past_its_limit_keeps_the_first_ones) {
  std::string text = "<tolvi_save_v2> <file_dialog_bookmarks>\n";
  for (std::size_t i = 0; i < ui_state::max_bookmarks + 10; ++i)
    text += "<bookmark_item>\n<name>\nb" + std::to_string(i) + "\n</name>\n</bookmark_item>\n";
  text += "</file_dialog_bookmarks> </tolvi_save_v2>";
  ui_state s;
  std::istringstream is(text);
  ulra::test::report_capture capture;
  EXPECT_EQ(read_ui_state(is, s, *root()), ui_state_read::complete);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"list.size() < ui_state::max_bookmarks"});
  ASSERT_EQ(s.bookmarks->size(), ui_state::max_bookmarks);
  EXPECT_EQ(s.bookmarks->back().name, "b" + std::to_string(ui_state::max_bookmarks - 1));
}

TEST_F(ui_state_test, the_file_name_is_the_projects_with_the_uuc_extension) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/shows/tour.kvl", "/shows/tour.uuc"},
      {"/shows/tour", "/shows/tour.uuc"},
      {"/shows.v2/tour", "/shows.v2/tour.uuc"},
      {"/shows/tour.2026.kvl", "/shows/tour.2026.uuc"},
      {"/shows/.hidden", "/shows/.hidden.uuc"},
  };
  for (const auto& [project, expected] : cases) EXPECT_EQ(ui_state_file_path(project), expected) << project;
}

class ui_state_file_test : public tolvi_test {
 protected:
  ulra::test::temp_folder folder;
  std::filesystem::path path = folder / "show.uuc";

  // The toolkit element of `state` and a graph UI content "graph 42".
  status_t save(ui_state_file& file, const ui_state& state) {
    return file.save([&](std::ostream& os) { write_ui_state(os, state); },
                     [](std::ostream& os) { os << "graph 42"; });
  }
  status_t load(ui_state_file& file, ui_state& state, std::string& graph) {
    return file.load([&](std::istream& is) { return read_ui_state(is, state, *root()); },
                     [&](std::istream& is) { is >> graph >> graph; });
  }
};

TEST_F(ui_state_file_test, a_saved_file_reads_back_whole) {
  ui_state_file file(path.string());
  const ui_state saved = sample_state();
  ASSERT_TRUE(save(file, saved).ok());
  const std::string text = read_file(path);
  EXPECT_TRUE(text.starts_with("<tolvi>\n<tolvi_save_v2>\n"));
  EXPECT_TRUE(text.ends_with("</tolvi_save_v2>\n\n</tolvi>\n<graph_system_ui>\ngraph 42\n</graph_system_ui>\n"));

  ui_state read;
  std::string graph;
  ulra::test::report_capture capture;
  ui_state_file again(path.string());
  EXPECT_TRUE(load(again, read, graph).ok());
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(graph, "42");
  EXPECT_EQ(read.alpha, saved.alpha);
  EXPECT_EQ(read.bookmarks, saved.bookmarks);
  EXPECT_EQ(read.workspaces, saved.workspaces);
  EXPECT_FALSE(again.keeps_damaged_file());
}

TEST_F(ui_state_file_test, a_missing_file_is_no_error_and_reads_nothing) {
  ui_state_file file(path.string());
  ui_state s = sample_state();
  std::string graph;
  const status_t loaded = load(file, s, graph);
  EXPECT_TRUE(loaded.ok());
  EXPECT_EQ(s.zoom, sample_state().zoom);
  EXPECT_TRUE(graph.empty());
}

TEST_F(ui_state_file_test, a_damaged_file_is_applied_as_far_as_it_reads_and_kept_at_the_next_save) {
  const std::string damaged = "<tolvi>\n<tolvi_save_v2>\n<zui_zoom> 3 </zui_zoom> <snap_dist> x";
  write_file(path, damaged);
  ui_state_file file(path.string());
  ui_state s;
  std::string graph;
  ulra::test::report_capture capture;
  const status_t loaded = load(file, s, graph);
  EXPECT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.message, "The UI state file \"" + path.string() +
                                "\" is damaged; what could be read of it was applied");
  EXPECT_EQ(s.zoom, 3.0f);
  EXPECT_TRUE(file.keeps_damaged_file());

  ASSERT_TRUE(save(file, s).ok());
  EXPECT_EQ(read_file(folder / "show.uuc.bad"), damaged);
  EXPECT_TRUE(read_file(path).starts_with("<tolvi>\n<tolvi_save_v2>\n<zui_zoom> 3 </zui_zoom>"));
  EXPECT_FALSE(file.keeps_damaged_file());

  // A sound file is replaced in place from then on.
  ASSERT_TRUE(save(file, s).ok());
  EXPECT_FALSE(std::filesystem::exists(folder / "show.uuc.bad.1"));
}

TEST_F(ui_state_file_test, a_full_disk_fails_the_save_and_keeps_the_previous_file) {
  ui_state_file file(path.string());
  ASSERT_TRUE(save(file, sample_state()).ok());
  const std::string previous = read_file(path);
  const auto outcome = ulra::test::run_in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};  // as a disk that fills up half way
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    ui_state big = sample_state();
    big.workspaces[1] = std::string(100000, 'w');
    const status_t saved = save(file, big);
    return !saved.ok() && saved.code == EFBIG ? 0 : 1;
  });
  EXPECT_TRUE(outcome.exited(0)) << outcome.exit_code;
  EXPECT_EQ(read_file(path), previous);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(ui_state_file_test, a_file_the_user_may_not_read_is_refused_and_kept) {
  ui_state_file saving(path.string());
  ASSERT_TRUE(save(saving, sample_state()).ok());
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);  // only the file is closed
  const auto outcome = ulra::test::run_in_child([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
    ui_state_file file(path.string());
    ui_state s;
    std::string graph;
    const status_t loaded = load(file, s, graph);
    if (loaded.ok() || !file.keeps_damaged_file()) return 1;
    return loaded.message.starts_with("The UI state file \"" + path.string() + "\" cannot be read") ? 0 : 3;
  });
  EXPECT_TRUE(outcome.exited(0)) << outcome.exit_code;
}

TEST_F(ui_state_file_test, a_file_without_ui_state_or_that_cannot_be_read_is_refused) {
  struct refused_case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::string message;
  };
  const std::vector<refused_case> cases{
      {"no toolkit element", [](const auto& p) { write_file(p, "<graph_system_ui>\ng\n</graph_system_ui>\n"); },
       "holds no UI state"},
      {"empty", [](const auto& p) { write_file(p, ""); }, "holds no UI state"},
      {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }, "is a folder or a device, not a file"},
  };
  for (const refused_case& c : cases) {
    ulra::test::temp_folder place;
    const auto p = place / "show.uuc";
    c.make(p);
    ui_state_file file(p.string());
    ui_state s;
    std::string graph;
    const status_t loaded = load(file, s, graph);
    EXPECT_FALSE(loaded.ok()) << c.name;
    EXPECT_EQ(loaded.message, "The UI state file \"" + p.string() + "\" " + c.message) << c.name;
    EXPECT_TRUE(file.keeps_damaged_file()) << c.name;
  }
}

}  // namespace
}  // namespace ulra::tolvi::test

namespace ulra::tolvi::test {
namespace {

using root_ui_state_test = tolvi_test;

TEST_F(root_ui_state_test, the_roots_state_round_trips_and_slot_zero_is_applied) {
  auto* window = new test_container("window", 31);
  root()->add_container(window);
  window->set_size(200, 100);
  const std::string element =
      "<tolvi_save_v2>\n"
      "<zui_zoom> 1.5 </zui_zoom> <zui_pan> 7 -8 </zui_pan> <system_zoom> 2 </system_zoom> "
      "<snap_dist> 4 </snap_dist> <widget_opacity_v2> 0.7 </widget_opacity_v2> "
      "<global_brightness_v2> 1.5 </global_brightness_v2> <color_brightness_v2> 0.9 </color_brightness_v2> \n"
      "<file_dialog_bookmarks>\n<bookmark_item>\n<name>\nshows\n</name>\n<path>\n/shows\n</path>\n</bookmark_item>\n"
      "</file_dialog_bookmarks>\n \n"
      "<tolvi_wp>\n<tolvi_workspace> <widget_pos> 31 60 70 </widget_pos> </tolvi_workspace> \n</tolvi_wp>\n"
      "\n<tolvi_wp>\na\n</tolvi_wp>\n\n<tolvi_wp>\nb\n</tolvi_wp>\n\n<tolvi_wp>\nc\n</tolvi_wp>\n"
      "\n<tolvi_wp>\nd\n</tolvi_wp>\n"
      "</tolvi_save_v2>\n";
  auto bookmarks = ulra::test::scoped_restore([previous = file_dialog_bookmarks()] { file_dialog_bookmarks() = previous; });
  std::istringstream is(element);
  ulra::test::report_capture capture;
  EXPECT_EQ(root()->load_ui_state(is), ui_state_read::complete);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(root()->get_zoom(), 1.5f);
  EXPECT_EQ(root()->get_pan(), (ivec2{7, -8}));
  EXPECT_EQ(root()->get_ui_scale(), 2.0f);
  EXPECT_EQ(root()->get_snap_distance(), 4);
  EXPECT_EQ(root()->get_alpha(), 0.7f);
  EXPECT_EQ(root()->get_brightness(), 1.5f);
  EXPECT_EQ(root()->get_colour_brightness(), 0.9f);
  EXPECT_EQ(file_dialog_bookmarks(), (std::vector<file_dialog_bookmark>{{"shows", "/shows"}}));
  EXPECT_EQ(root()->get_workspace(4), "d");
  EXPECT_EQ(window->get_position(), (ivec2{60, 70}));  // slot 0 applied

  std::ostringstream os;
  root()->save_ui_state(os);
  EXPECT_EQ(os.str(), element);
}

TEST_F(root_ui_state_test, the_older_element_applies_without_touching_the_workspaces) {
  auto* window = new test_container("window", 31);
  root()->add_container(window);
  root()->set_workspace(0, "<tolvi_workspace> <widget_pos> 31 60 70 </widget_pos> </tolvi_workspace> ");
  std::istringstream is("<tolvi> <text_color> 0.5 0.25 0 </text_color> <widget_pos> 31 5 6 </widget_pos> </tolvi>");
  EXPECT_EQ(root()->load_ui_state(is), ui_state_read::complete);
  EXPECT_EQ(window->get_position(), (ivec2{5, 6}));
  EXPECT_EQ(root()->get_ui_text_colour(), (rgba{0.5, 0.25, 0.0, 1.0}));
}

TEST_F(root_ui_state_test, a_snapshot_lists_the_asked_items_the_shortcuts_and_the_opacity) {
  auto* a = new test_container("a", 41);
  root()->add_container(a);
  a->add_item(new test_item("inside", 42));
  root()->add_container(new test_container("b", 43));
  key_shortcut s;
  s.key = 70;
  s.ctrl = true;
  s.shift = true;
  s.command_id = 42;
  s.key_states.set_bit_value(1, true);
  root()->add_shortcut(s);
  root()->set_alpha(0.5f);

  std::ostringstream listed;
  root()->write_ui_snapshot(listed, {42, 99});
  std::ostringstream inside;
  root()->get_item(42)->write_xml(inside);
  EXPECT_EQ(listed.str(), "<tolvi_interface>\n"
                          "<container_ids> <id> 42 </id> <id> 99 </id> </container_ids>\n"
                          "<item_base> 42 " + inside.str() + " </item_base>\n"
                          "<global_key>\n"
                          "<gk_ski> <ski>\n</key> 70</ski_kms> <kms>\n</cd> 1</ad> 0</sd> 1\n</kms>\n"
                          "</ei> 42</aks> 2\n</ski>\n</gk_ski>\n"
                          "</global_key>\n"
                          "<widget_opacity_v2> 0.5 </widget_opacity_v2> </tolvi_interface>\n");
}

TEST_F(root_ui_state_test, a_peers_id_list_cannot_grow_the_snapshot_without_bound) {
  auto* a = new test_container("a", 41);
  root()->add_container(a);
  std::ostringstream state;
  a->write_xml(state);

  std::ostringstream repeated;
  root()->write_ui_snapshot(repeated, std::vector<std::int32_t>(1000, 41));
  std::size_t states = 0;
  for (std::size_t at = repeated.str().find("<item_base>"); at != std::string::npos;
       at = repeated.str().find("<item_base>", at + 1))
    ++states;
  EXPECT_EQ(states, 1u);

  ulra::test::report_capture capture;
  std::ostringstream huge;
  root()->write_ui_snapshot(huge, std::vector<std::int32_t>(100000, 7));
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"ids.size() <= max_snapshot_ids"});
  EXPECT_LT(huge.str().size(), 4096u * 20 + 1000);
}

TEST_F(root_ui_state_test, an_empty_snapshot_list_writes_every_top_level_container) {
  auto* a = new test_container("a", 41);
  root()->add_container(a);
  auto* b = new test_container("b", 43);
  root()->add_container(b);
  std::ostringstream all;
  root()->write_ui_snapshot(all, {});
  std::ostringstream state_a, state_b;
  a->write_xml(state_a);
  b->write_xml(state_b);
  EXPECT_EQ(all.str(), "<tolvi_interface>\n<container_ids> </container_ids>\n"
                       "<container_base> " + state_a.str() + " </container_base>\n"
                       "<container_base> " + state_b.str() + " </container_base>\n"
                       "<global_key>\n</global_key>\n"
                       "<widget_opacity_v2> 1 </widget_opacity_v2> </tolvi_interface>\n");
}

}  // namespace
}  // namespace ulra::tolvi::test

namespace ulra::tolvi::test {
namespace {

using project_ui_state_test = tolvi_test;

TEST_F(project_ui_state_test, a_project_save_keeps_the_shown_layout_in_slot_zero_and_a_load_restores_it) {
  ulra::test::temp_folder folder;
  const std::string path = ui_state_file_path((folder / "show.kvl").string());
  auto* window = new test_container("window", 51);
  root()->add_container(window);
  window->set_position(11, 22);
  window->set_size(200, 100);
  root()->set_workspace(3, "kept");

  ui_state_file file(path);
  ASSERT_TRUE(file.save(*root(), [](std::ostream& os) { os << "graph"; }).ok());
  EXPECT_TRUE(root()->get_workspace(0).starts_with("<tolvi_workspace> <widget_pos> 51 11 22 </widget_pos>"));

  window->set_position(300, 300);
  root()->set_ui_shown(false);  // a save while the UI is hidden keeps the last layout
  root()->set_workspace(3, "changed");
  ASSERT_TRUE(file.save(*root(), nullptr).ok());

  root()->set_workspace(3, "other");
  ui_state_file again(path);
  EXPECT_TRUE(again.load(*root(), nullptr).ok());
  EXPECT_EQ(window->get_position(), (ivec2{11, 22}));
  EXPECT_EQ(root()->get_workspace(3), "changed");
}

}  // namespace
}  // namespace ulra::tolvi::test
