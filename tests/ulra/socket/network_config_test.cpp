#include "ulra/socket/network_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fifo_guard.h"
#include "support/log_capture.h"
#include "support/report_capture.h"
#include "support/temp_folder.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {
namespace {

network_config_values read_text(const std::string& text, network_config_values start = {}) {
  std::istringstream is(text);
  return read_network_config(is, std::move(start), "test.dat");
}

TEST(network_config, writes_the_default_file_line_by_line) {
  std::ostringstream os;
  write_network_config(os, {});
  EXPECT_EQ(os.str(),
            "<hosts_list>\n</hosts_list>\n\n<udp_port>\n55502\n</udp_port>\n\n<tcp_port>\n55501\n</tcp_port>\n\n"
            "<udp_show_control_port>\n55503\n</udp_show_control_port>\n\n");
}

TEST(network_config, round_trips_hosts_and_ports) {
  network_config_values v;
  v.hosts = {"stage-pc", "render-01"};
  v.udp_port = 6002;
  v.tcp_port = 6001;
  v.udp_show_control_port = 6003;
  std::ostringstream os;
  write_network_config(os, v);
  const network_config_values back = read_text(os.str());
  EXPECT_EQ(back.hosts, v.hosts);
  EXPECT_EQ(back.udp_port, 6002);
  EXPECT_EQ(back.tcp_port, 6001);
  EXPECT_EQ(back.udp_show_control_port, 6003);
}

TEST(network_config, reads_sections_in_any_order_and_keeps_missing_ones) {
  network_config_values start;
  start.hosts = {"a"};
  // One section on one line; unknown tags (with their values) are skipped.
  network_config_values v = read_text("<other>\n12\n</other> <tcp_port> 6000 </tcp_port>", start);
  EXPECT_EQ(v.tcp_port, 6000);
  EXPECT_EQ(v.hosts, std::vector<std::string>{"a"});
  EXPECT_EQ(v.udp_port, 55502);
  EXPECT_EQ(v.udp_show_control_port, 55503);

  v = read_text("<hosts_list> Render-01 STAGE render-01 </hosts_list>");
  EXPECT_EQ(v.hosts, (std::vector<std::string>{"render-01", "stage"}));
}

TEST(network_config, reports_damaged_files_and_keeps_what_was_read) {
  struct case_t {
    const char* name;
    const char* text;
    std::vector<std::string> expressions;
    int tcp_port;
    int show_port;
  };
  const case_t cases[] = {
      {"wrong close",
       "<tcp_port> 6000 </udp_port> <udp_show_control_port> 6003 </udp_show_control_port>",
       {"token == \"</tcp_port>\""},
       6000,
       6003},
      {"ends inside hosts",
       "<tcp_port> 6000 </tcp_port> <hosts_list> a b",
       {"token == \"</hosts_list>\""},
       6000,
       55503},
      {"ends after value", "<udp_show_control_port> 6003", {"token == \"</udp_show_control_port>\""}, 55501, 6003},
      {"not a number stops reading",
       "<tcp_port> 6000 </tcp_port> <udp_show_control_port> x </udp_show_control_port> "
       "<tcp_port> 7000 </tcp_port>",
       {},
       6000,
       55503},
      {"port out of range is ignored",
       "<tcp_port> 70000 </tcp_port> <udp_show_control_port> 0 "
       "</udp_show_control_port>",
       {},
       55501,
       55503},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ulra::test::report_capture reports;
    const network_config_values v = read_text(c.text);
    EXPECT_EQ(reports.expressions(), c.expressions);
    EXPECT_EQ(v.tcp_port, c.tcp_port);
    EXPECT_EQ(v.udp_show_control_port, c.show_port);
  }
}

TEST(network_config, refuses_host_names_that_are_no_host_names) {
  test::log_capture capture;
  const network_config_values v = read_text("<hosts_list> ok-1 ../etc a/b " + std::string(300, 'x') + " </hosts_list>");
  EXPECT_EQ(v.hosts, std::vector<std::string>{"ok-1"});
  ASSERT_EQ(capture.size(), 3u);
  EXPECT_NE(capture.messages()[0].find("test.dat : \"../etc\" is not a valid host name"), std::string::npos);
}

TEST(network_config, caps_the_host_list) {
  std::string text = "<hosts_list>";
  for (std::size_t i = 0; i < max_hosts + 5; ++i) text += " h" + std::to_string(i);
  text += " </hosts_list>";
  test::log_capture capture;
  EXPECT_EQ(read_text(text).hosts.size(), max_hosts);
  EXPECT_EQ(capture.size(), 1u);
}

TEST(network_config, saving_replaces_the_file_and_creates_the_folder) {
  const auto dir = std::filesystem::path(test::test_log_folder()) / "network_config_save";
  std::filesystem::remove_all(dir);
  const std::string path = (dir / "config" / "network_config.dat").string();
  network_config_values v;
  v.hosts = {"one"};
  ASSERT_TRUE(save_network_config(path, v));
  v.hosts = {"two"};
  ASSERT_TRUE(save_network_config(path, v));
  std::ifstream in(path);
  EXPECT_EQ(read_network_config(in, network_config_values{}, path).hosts, std::vector<std::string>{"two"});
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What a load hands over, by what stands at the path.
TEST(network_config, loading_tells_missing_from_unreadable_and_applies_nothing_from_the_latter) {
  test::temp_folder temp;
  const std::string good = (temp / "good.dat").string();
  const std::string damaged = (temp / "damaged.dat").string();
  const std::string folder = (temp / "folder.dat").string();
  const std::string big = (temp / "big.dat").string();
  const std::string fifo_path = (temp / "fifo.dat").string();
  std::ofstream(good) << "<hosts_list> A b </hosts_list> <tcp_port> 6000 </tcp_port>";
  std::ofstream(damaged) << "<hosts_list> a </hosts_list> <tcp_port> x </tcp_port> <udp_port> 7 </udp_port>";
  std::filesystem::create_directory(folder);
  std::ofstream(big) << "<hosts_list> a </hosts_list>" << std::string(max_network_config_bytes, ' ');
  test::fifo_guard fifo(fifo_path);

  using state = system::settings_file_state;
  struct case_t {
    std::string path;
    state expected;
    std::vector<std::string> hosts;
    int tcp_port;
    int reports;
  };
  const case_t cases[] = {
      {(temp / "none.dat").string(), state::missing, {}, 0, 0},
      {good, state::read, {"A", "b"}, 6000, 0},
      {damaged, state::read, {"a"}, 0, 1},  // the values before the damage are applied
      {folder, state::not_regular, {}, 0, 1},
      {fifo_path, state::not_regular, {}, 0, 1},
      {big, state::too_big, {}, 0, 1},
  };
  for (const case_t& c : cases) {
    test::report_capture capture;
    std::vector<std::string> hosts;
    int tcp = 0;
    network_config_handler h;
    h.host = [&](const std::string& name) { hosts.push_back(name); };
    h.tcp_port = [&](int p) { tcp = p; };
    EXPECT_EQ(load_network_config(c.path, h), c.expected) << c.path;
    EXPECT_EQ(hosts, c.hosts) << c.path;
    EXPECT_EQ(tcp, c.tcp_port) << c.path;
    EXPECT_EQ(capture.records().size(), static_cast<std::size_t>(c.reports)) << c.path;
  }
  EXPECT_FALSE(fifo.released_a_reader());

  // The same unreadable file again (the hub reads it at construction and
  // when its thread starts): no second report; another one is a new episode.
  test::report_capture capture;
  EXPECT_EQ(load_network_config(big, network_config_handler{}), state::too_big);
  EXPECT_TRUE(capture.records().empty());
  EXPECT_EQ(load_network_config(folder, network_config_handler{}), state::not_regular);
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].text, "the settings file " + folder +
                                           " is a folder or a device, not a file; running on the defaults. It is "
                                           "kept, as " + folder + ".bad, when the settings are saved." +
                                           timing::repeat_note);
}

// Saving replaces a sound file and keeps anything else as ".bad".
TEST(network_config, saving_over_a_file_that_could_not_be_read_keeps_it_as_bad) {
  test::temp_folder temp;
  network_config_values v;
  v.hosts = {"stage"};
  std::ostringstream expected;
  write_network_config(expected, v);

  const std::string sound = (temp / "sound.dat").string();
  std::ofstream(sound) << "<hosts_list> old </hosts_list>";
  const std::string damaged = (temp / "damaged.dat").string();
  const std::string damaged_text = "<hosts_list> a b c </hosts_list> <tcp_port> 12x </tcp_port>";
  std::ofstream(damaged) << damaged_text;
  const std::string folder = (temp / "folder.dat").string();
  std::filesystem::create_directory(folder);

  test::report_capture capture;
  ASSERT_TRUE(save_network_config(sound, v));
  EXPECT_EQ(read_all(sound), expected.str());
  EXPECT_FALSE(std::filesystem::exists(sound + ".bad"));
  EXPECT_TRUE(capture.records().empty());  // checking the old file reports nothing

  ASSERT_TRUE(save_network_config(damaged, v));
  EXPECT_EQ(read_all(damaged), expected.str());
  EXPECT_EQ(read_all(damaged + ".bad"), damaged_text);
  ASSERT_TRUE(save_network_config(folder, v));
  EXPECT_EQ(read_all(folder), expected.str());
  EXPECT_TRUE(std::filesystem::is_directory(folder + ".bad"));
  ASSERT_EQ(capture.records().size(), 2u);
  EXPECT_EQ(capture.records()[0].text,
            damaged + " saved; the unreadable file was kept as " + damaged + ".bad");
}

}  // namespace
}  // namespace ulra::socket
