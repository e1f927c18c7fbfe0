// The hub and its settings file: a file that exists but cannot be read is
// never written over.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/fifo_guard.h"
#include "support/free_port.h"
#include "support/report_capture.h"
#include "support/temp_folder.h"
#include "ulra/socket/network_adapter.h"
#include "ulra/socket/network_communication.h"
#include "ulra/socket/network_config.h"

namespace ulra::socket {
namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

network_communication_options loopback_options(const std::string& config_path) {
  network_communication_options o;
  o.config_path = config_path;
  o.peer_port = ulra::test::free_port();
  o.show_control_port = ulra::test::free_port();
  o.assistant_port = ulra::test::free_port();
  o.assistant_reply_port = ulra::test::free_port();
  o.own_name = "hub-a";
  // Alone on the loopback: its "broadcast" address is its own (mask /32).
  const network_adapter adapter("127.0.0.1", "255.255.255.255", "test", "00-00-00-00-00-00");
  o.find_adapter = [adapter](std::uint32_t network, network_adapter& out) {
    if (network != 0 && network != adapter.network_) return false;
    out = adapter;
    return true;
  };
  o.multicast_setting = [] { return false; };
  return o;
}

// For a folder, a FIFO and a damaged file in the settings file's place: the
// hub starts (a FIFO does not block it) on its defaults or on what it could
// read, writes nothing, and only a save after a change writes the file,
// keeping the old one as ".bad".
TEST(network_config_file, the_hub_never_writes_over_a_file_it_could_not_read) {
  enum class kind { folder, fifo, damaged };
  const std::string damaged_text = "<hosts_list>\nStage\nrender-01\n</hosts_list>\n<tcp_port>\nsix\n</tcp_port>\n";
  for (const kind k : {kind::folder, kind::fifo, kind::damaged}) {
    SCOPED_TRACE(static_cast<int>(k));
    ulra::test::temp_folder temp;
    fs::create_directories(temp / "config");
    const std::string path = (temp / "config" / "network_config.dat").string();
    std::optional<ulra::test::fifo_guard> fifo;
    switch (k) {
      case kind::folder:
        fs::create_directory(path);
        std::ofstream(path + "/inside") << "kept";
        break;
      case kind::fifo:
        fifo.emplace(path);
        break;
      case kind::damaged:
        std::ofstream(path, std::ios::binary) << damaged_text;
        break;
    }
    ulra::test::report_capture capture;
    network_communication hub(ulra::test::free_port(), loopback_options(path));
    hub.load_config();  // as when its thread starts
    const std::vector<std::string> expected_hosts =
        k == kind::damaged ? std::vector<std::string>{"stage", "render-01"} : std::vector<std::string>{"hub-a"};
    EXPECT_EQ(hub.get_hosts(), expected_hosts);
    EXPECT_EQ(capture.count(path), k == kind::damaged ? 2 : 1);  // an unreadable file: once
    EXPECT_EQ(fs::directory_iterator(temp / "config")->path().filename(), "network_config.dat");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp / "config"), fs::directory_iterator()), 1);

    hub.add_host("extra");
    hub.save_config(path);
    network_config_values expected;
    expected.hosts = expected_hosts;
    expected.hosts.push_back("extra");
    expected.tcp_port = hub.get_tcp_port();
    expected.udp_port = hub.get_udp_port();
    expected.udp_show_control_port = hub.get_show_control_port();
    std::ostringstream text;
    write_network_config(text, expected);
    EXPECT_EQ(read_all(path), text.str());
    switch (k) {
      case kind::folder:
        EXPECT_EQ(read_all(path + ".bad/inside"), "kept");
        break;
      case kind::fifo:
        EXPECT_TRUE(fs::is_fifo(path + ".bad"));
        EXPECT_FALSE(fifo->released_a_reader());
        break;
      case kind::damaged:
        EXPECT_EQ(read_all(path + ".bad"), damaged_text);
        break;
    }
  }
}

}  // namespace
}  // namespace ulra::socket
