#include "ulra/socket/network_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/log_capture.h"
#include "support/report_capture.h"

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

}  // namespace
}  // namespace ulra::socket
