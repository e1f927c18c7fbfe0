#include "ulra/socket/network_communication.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/free_port.h"
#include "support/log_capture.h"
#include "support/wait.h"
#include "tests/ulra/socket/hub_test_support.h"
#include "ulra/socket/hub_datagram.h"
#include "ulra/socket/network_adapter.h"
#include "ulra/socket/socket_udp.h"
#include "ulra/socket/tcp_client.h"
#include "ulra/socket/test_peers.h"

namespace ulra::socket {
namespace {

namespace fs = std::filesystem;
using ulra::test::wait_until;

std::string temp_dir(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("hub_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// One system: its adapter, ports and settings file.
struct system_setup {
  system_setup(const std::string& name, const std::string& ip, const std::string& mask,
               const std::vector<std::string>& hosts, int tcp, int show, int multicast_udp, int assistant)
      : own_name(name),
        adapter(ip, mask, "test", "00-00-00-00-00-00"),
        tcp_port(tcp),
        show_port(show),
        multicast_port(multicast_udp),
        assistant_port(assistant) {
    dir = temp_dir(name);
    config_path = dir + "/config/network_config.dat";
    network_config_values v;
    v.hosts = hosts;
    v.tcp_port = tcp;
    v.udp_show_control_port = show;
    save_network_config(config_path, v);
  }

  network_communication_options options() {
    network_communication_options o;
    o.config_path = config_path;
    o.peer_port = tcp_port;
    o.show_control_port = show_port;
    o.assistant_port = assistant_port;
    o.assistant_reply_port = assistant_port + 1;
    o.own_name = own_name;
    const network_adapter a = adapter;
    o.find_adapter = [a](std::uint32_t network, network_adapter& out) {
      if (network != 0 && network != a.network_) return false;
      out = a;
      return true;
    };
    o.multicast_setting = [this] { return multicast.load(); };
    return o;
  }

  std::string own_name;
  network_adapter adapter;
  int tcp_port, show_port, multicast_port, assistant_port;
  std::string dir, config_path;
  std::atomic<bool> multicast{false};
};

// A system on the loopback alone: its "broadcast" address is its own
// (mask /32), so no datagram of these tests is a real broadcast.
system_setup loopback_system(const std::vector<std::string>& hosts) {
  return system_setup("hub-a", "127.0.0.1", "255.255.255.255", hosts, ulra::test::free_port(), ulra::test::free_port(),
                      ulra::test::free_port(), ulra::test::free_port());
}

// A plain TCP connection for the show-control side (newline-delimited text).
struct line_client {
  explicit line_client(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~line_client() { ::close(fd); }
  void send(const std::string& s) const { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }
  // Everything that arrives within `ms`.
  std::string read_for(int ms) const {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
      }
    }
    return out;
  }
  int fd;
  bool connected;
};

TEST(network_communication, missing_settings_file_gives_own_name_and_is_written) {
  system_setup s = loopback_system({});
  fs::remove(s.config_path);
  network_communication hub(s.multicast_port, s.options());
  EXPECT_EQ(hub.get_hosts(), std::vector<std::string>{"hub-a"});
  std::ifstream in(s.config_path);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(read_network_config(in, network_config_values{}, s.config_path).hosts, std::vector<std::string>{"hub-a"});
}

TEST(network_communication, settings_file_sets_hosts_and_ports) {
  system_setup s = loopback_system({"Render-01", "STAGE", "render-01"});
  network_communication hub(s.multicast_port, s.options());
  EXPECT_EQ(hub.get_hosts(), (std::vector<std::string>{"render-01", "stage"}));
  EXPECT_EQ(hub.get_tcp_port(), s.tcp_port);
  EXPECT_EQ(hub.get_show_control_port(), s.show_port);
  EXPECT_EQ(hub.get_own_ip(), "127.0.0.1");
  EXPECT_EQ(hub.get_network_id(), s.adapter.network_);

  hub.add_host("extra");
  const std::string copy = s.dir + "/project/network_config.dat";
  hub.save_config(copy);
  std::ifstream in(copy);
  const network_config_values v = read_network_config(in, network_config_values{}, copy);
  EXPECT_EQ(v.hosts, (std::vector<std::string>{"render-01", "stage", "extra"}));
  EXPECT_EQ(v.tcp_port, s.tcp_port);
}

TEST(network_communication, host_list_and_registrations) {
  system_setup s = loopback_system({"hub-a"});
  network_communication hub(s.multicast_port, s.options());
  int changes = 0;
  std::vector<host_state> states;
  auto t1 = hub.hosts_changed_.connect([&] { ++changes; });
  auto t2 = hub.host_states_changed_.connect([&](const std::string& own, const std::vector<host_state>& list) {
    EXPECT_EQ(own, "hub-a");
    states = list;
  });
  hub.add_host("Server-A");
  hub.add_host("server-a");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(hub.get_hosts(), (std::vector<std::string>{"hub-a", "server-a"}));
  ASSERT_EQ(states.size(), 2u);
  EXPECT_FALSE(states[0].unreachable);  // the own system is never unreachable
  EXPECT_TRUE(states[1].unreachable);   // not connected either way

  ulra::test::log_capture capture;
  hub.add_host("../etc");
  hub.register_host("bad name", "10.0.0.1", "x");
  hub.register_host("good", "10.0.0.300", "x");
  EXPECT_EQ(capture.size(), 3u);
  EXPECT_EQ(changes, 1);

  hub.register_host("Render-01", "10.0.0.7", "Render-01");
  EXPECT_EQ(hub.get_host_ip("RENDER-01"), "10.0.0.7");
  EXPECT_EQ(hub.get_display_name("render-01"), "Render-01");
  EXPECT_EQ(hub.get_display_name("unknown"), "unknown");
  EXPECT_EQ(hub.get_display_name_of_ip("10.0.0.7"), "Render-01");
  EXPECT_EQ(hub.get_display_name_of_ip("10.0.0.8"), "10.0.0.8");
  EXPECT_EQ(hub.get_seen_hosts(), (std::vector<std::string>{"hub-a", "render-01"}));

  hub.remove_host("SERVER-A");
  EXPECT_EQ(changes, 2);
  hub.clear_hosts();
  EXPECT_TRUE(hub.get_hosts().empty());
}

TEST(network_communication, registrations_from_the_network_are_bounded) {
  system_setup s = loopback_system({"hub-a"});
  network_communication hub(s.multicast_port, s.options());
  for (std::size_t i = 0; i < network_communication::max_registered_hosts; ++i) {
    hub.register_host("h" + std::to_string(i), "10.1.0.1", "h");
  }
  ulra::test::log_capture capture;
  hub.register_host("one-more", "10.1.0.2", "x");  // every entry is recent: refused
  EXPECT_EQ(hub.get_host_ip("one-more"), "");
  EXPECT_EQ(capture.size(), 1u);
  hub.register_host("h5", "10.1.0.3", "x");  // a known name is updated
  EXPECT_EQ(hub.get_host_ip("h5"), "10.1.0.3");
}

// One hub that knows its own peer server under the name "peer-b": its client
// to peer-b lands on its own server, so every typed message it sends comes
// back to it through the whole road (peer server, client, dispatch).
TEST(network_communication, typed_messages_travel_and_hosts_become_reachable) {
  system_setup s = loopback_system({"hub-a", "peer-b"});
  network_communication hub(s.multicast_port, s.options());
  hub.register_host("peer-b", "127.0.0.1", "Peer-B");
  test::inbox handled;
  hub.set_message_handler(42, [&](const std::string& payload, const std::string& host, const std::string& ip) {
    handled.add(payload + "|" + host + "|" + ip);
  });
  hub.set_enabled(true);
  EXPECT_TRUE(hub.is_started());
  ASSERT_TRUE(wait_until([&] {
    return hub.get_connected_to() == std::vector<std::string>{"peer-b"} &&
           hub.get_connected_from() == std::vector<std::string>{"peer-b"};
  }));
  const std::vector<host_state> states = hub.get_host_states();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_FALSE(states[1].unreachable);
  EXPECT_EQ(states[1].address, "127.0.0.1");

  hub.send_message(42, "payload");
  ASSERT_TRUE(handled.wait_for(1));
  EXPECT_EQ(handled.items(), std::vector<std::string>{"payload|peer-b|127.0.0.1"});

  hub.send_to_peers("abcd");  // 4 bytes: kept as unhandled
  std::vector<std::string> unhandled;
  ASSERT_TRUE(wait_until([&] {
    for (auto& m : hub.get_unhandled_messages()) unhandled.push_back(m);
    return unhandled == std::vector<std::string>{"abcd"};
  }));

  // While paused the lists are hidden and nothing is sent: only the message
  // after the pause arrives.
  hub.set_paused(true);
  EXPECT_TRUE(hub.get_connected_to().empty());
  EXPECT_TRUE(hub.get_connected_from().empty());
  hub.send_message(42, "while paused");
  hub.set_paused(false);
  hub.send_message(42, "after");
  ASSERT_TRUE(handled.wait_for(2));
  EXPECT_EQ(handled.items()[1], "after|peer-b|127.0.0.1");
}

TEST(network_communication, peer_server_drains_what_peers_send_and_drops_oversize) {
  system_setup s = loopback_system({"hub-a"});
  network_communication hub(s.multicast_port, s.options());
  hub.set_enabled(true);
  ulra::test::log_capture capture;
  tcp_client peer("127.0.0.1", s.tcp_port, tcp_message_delimiter, "test peer");
  peer.set_line_mode(false);
  ASSERT_TRUE(wait_until([&] { return peer.is_connected_flag(); }));
  peer.send("unexpected");
  ASSERT_TRUE(wait_until([&] {
    for (const std::string& m : capture.messages())
      if (m.find("unexpected message(s) from connected peers were dropped") != std::string::npos) return true;
    return false;
  }));

  // A peer that sends more than the limit without a delimiter is dropped.
  line_client raw(s.tcp_port);
  ASSERT_TRUE(raw.connected);
  const std::string big(network_communication::max_peer_message_size + 4096, 'x');
  raw.send(big);
  char byte;
  EXPECT_TRUE(wait_until([&] {
    pollfd p{raw.fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && ::recv(raw.fd, &byte, 1, MSG_DONTWAIT) == 0;
  }));
}

// A client floods the peer server of a paused hub: the hub drains and
// discards as the server signals, and the server never holds more than its
// limit.
TEST(network_communication, a_paused_hub_drains_a_flood_within_its_limits) {
  system_setup s = loopback_system({"hub-a"});
  network_communication_options o = s.options();
  o.server_max_held_bytes = 1 << 20;
  network_communication hub(s.multicast_port, o);
  hub.set_enabled(true);
  hub.set_paused(true);
  ulra::test::loopback_connection flood(s.tcp_port);
  ASSERT_TRUE(flood.connected());
  const int count = 20000;
  std::string burst;
  for (int i = 0; i < count; ++i) burst += std::string(1000, 'f') + tcp_message_delimiter;
  ASSERT_EQ(flood.send(burst, 20000), burst.size());
  // Every message is either discarded by the hub or dropped by the server.
  ASSERT_TRUE(wait_until([&] {
    return hub.get_discarded_messages() + hub.get_peer_server_counters().messages_dropped ==
           static_cast<std::uint64_t>(count);
  }));
  EXPECT_LE(hub.get_peer_server_counters().peak_bytes_held, std::size_t{1} << 20);
}

TEST(network_communication, show_control_text_and_replies) {
  system_setup s = loopback_system({"hub-a"});
  network_communication hub(s.multicast_port, s.options());
  line_client client(s.show_port);
  ASSERT_TRUE(client.connected);
  client.send("GO 1\n");
  // The first call binds the show-control socket; it may already carry the
  // TCP command, which the server can have read by then.
  std::vector<std::string> got = hub.get_show_control_udp_message();
  {
    socket_udp udp(0);
    udp.send_text("PLAY", s.show_port, "127.0.0.1");
  }
  ASSERT_TRUE(wait_until([&] {
    for (auto& m : hub.get_show_control_udp_message()) got.push_back(m);
    return got.size() >= 2;
  })) << ::testing::PrintToString(got);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"GO 1", "PLAY"}));

  hub.send_show_control_reply("OK");
  // Over more than one check period the client's stream holds the reply
  // and nothing else: no keep-alive probe is written into it.
  EXPECT_EQ(client.read_for(1300), "OK\n");
}

TEST(network_communication, moving_to_another_network_restarts_the_servers_on_their_ports) {
  system_setup s = loopback_system({"hub-a"});
  network_communication_options o = s.options();
  const network_adapter first = s.adapter;
  const network_adapter second("127.0.0.2", "255.255.255.255", "test", "00-00-00-00-00-01");
  o.find_adapter = [first, second](std::uint32_t network, network_adapter& out) {
    if (network != 0 && network != first.network_ && network != second.network_) return false;
    out = network == second.network_ ? second : first;
    return true;
  };
  network_communication hub(s.multicast_port, o);
  line_client before(s.show_port);
  ASSERT_TRUE(before.connected);

  hub.set_network_id(second.network_);
  EXPECT_EQ(hub.get_own_ip(), "127.0.0.2");
  // The connection made on the old network is dropped ...
  EXPECT_TRUE(wait_until([&] {
    pollfd p{before.fd, POLLIN, 0};
    char byte;
    return ::poll(&p, 1, 0) > 0 && ::recv(before.fd, &byte, 1, MSG_DONTWAIT) <= 0;
  }));
  // ... and both ports listen again, the show-control one still speaking
  // newline-delimited text.
  line_client after(s.show_port);
  ASSERT_TRUE(after.connected);
  after.send("GO 2\n");
  std::vector<std::string> got;
  ASSERT_TRUE(wait_until([&] {
    for (auto& m : hub.get_show_control_udp_message()) got.push_back(m);
    return !got.empty();
  }));
  EXPECT_EQ(got, std::vector<std::string>{"GO 2"});
  tcp_client peer("127.0.0.1", s.tcp_port, tcp_message_delimiter, "test peer");
  EXPECT_TRUE(wait_until([&] { return peer.is_connected_flag(); }));
}

TEST(network_communication, assistant_channel_on_the_loopback) {
  system_setup s = loopback_system({"hub-a"});
  network_communication hub(s.multicast_port, s.options());
  EXPECT_EQ(hub.get_network_assistant_messages(), std::vector<std::string>{""});
  socket_udp assistant(0);
  assistant.send_text("request", s.assistant_port, "127.0.0.1");
  std::vector<std::string> got;
  ASSERT_TRUE(wait_until([&] {
    got = hub.get_network_assistant_messages();
    return got != std::vector<std::string>{""};
  }));
  EXPECT_EQ(got, std::vector<std::string>{"request"});

  socket_udp reply_socket(1);
  std::string reply;
  auto receive_reply = [&] { return reply_socket.receive(reply, s.assistant_port + 1, "", -1, "127.0.0.1") > 0; };
  EXPECT_FALSE(receive_reply());  // binds
  EXPECT_GT(hub.send_network_assistant_reply("reply"), 0);
  ASSERT_TRUE(wait_until(receive_reply));
  EXPECT_EQ(reply, "reply");
}

TEST(network_communication, unknown_network_is_reported_once_per_period) {
  system_setup s = loopback_system({"hub-a"});
  network_communication_options o = s.options();
  o.find_adapter = [](std::uint32_t, network_adapter&) { return false; };
  network_communication hub(s.multicast_port, o);
  ulra::test::log_capture capture;
  hub.apply_udp_mode(true);
  hub.apply_udp_mode(false);
  hub.check_multicast_setting();
  std::size_t reports = 0;
  for (const std::string& m : capture.messages())
    if (m.find("failed to find a network adapter for network id : 0. Expect connection problems") != std::string::npos)
      ++reports;
  EXPECT_LE(reports, 1u);
  EXPECT_EQ(hub.get_udp_destination(), "236.11.11.8");  // nothing changed
  hub.set_network_id(0);                                // 0 changes nothing
  EXPECT_EQ(hub.get_network_id(), 0u);
}

// --- two systems in two network namespaces joined by a veth pair -----------

struct two_namespaces {
  two_namespaces() {
    root = ::open("/proc/thread-self/ns/net", O_RDONLY);
    std::thread([this] {
      if (::unshare(CLONE_NEWNET) == 0) other = ::open("/proc/thread-self/ns/net", O_RDONLY);
    }).join();
    if (other < 0) return;
    const std::string path = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(other);
    ok = std::system(("ip link add va type veth peer name vb && ip link set vb netns " + path +
                      " && ip addr add 10.99.0.1/24 dev va && ip link set va up")
                         .c_str()) == 0;
    in_other([&] {
      ok = ok && std::system("ip link set lo up && ip addr add 10.99.0.2/24 dev vb && ip link set vb up") == 0;
    });
  }
  ~two_namespaces() {
    if (other >= 0) ::close(other);
    ::close(root);
  }
  template <class F>
  void in_other(F&& f) {
    ::setns(other, CLONE_NEWNET);
    f();
    ::setns(root, CLONE_NEWNET);
  }
  int root = -1, other = -1;
  bool ok = false;
};

TEST(network_communication_netns, two_systems_find_each_other_and_exchange_messages) {
  ULRA_RUN_IN_PRIVATE_NETNS();
  two_namespaces ns;
  ASSERT_TRUE(ns.ok);
  const int tcp = ulra::test::free_port(), show = ulra::test::free_port(), mcast = ulra::test::free_port(),
            assist = ulra::test::free_port();
  system_setup sa("sys-a", "10.99.0.1", "255.255.255.0", {"sys-a", "sys-b"}, tcp, show, mcast, assist);
  system_setup sb("sys-b", "10.99.0.2", "255.255.255.0", {"sys-a", "sys-b"}, tcp, show, mcast, assist);
  std::unique_ptr<network_communication> a, b;
  a = std::make_unique<network_communication>(mcast, sa.options());
  ns.in_other([&] { b = std::make_unique<network_communication>(mcast, sb.options()); });
  EXPECT_EQ(a->get_udp_destination(), "10.99.0.255");

  // Discovery by broadcast beacons, as the product model does it.
  auto discover = [](network_communication& hub, const std::string& from) {
    const std::string text = hub.get_udp_message();
    for (const hub_datagram_item& item : parse_hub_datagram(text).items) {
      if (item.kind == hub_datagram_kind::name_ip && item.server_name == from) {
        hub.register_host(item.server_name, item.ip, item.server_name);
        return true;
      }
    }
    return false;
  };
  bool a_knows_b = false, b_knows_a = false;
  ASSERT_TRUE(wait_until([&] {
    a->send_udp_message(build_name_ip_beacon("sys-a", "10.99.0.1"));
    ns.in_other([&] {
      b->send_udp_message(build_name_ip_beacon("sys-b", "10.99.0.2"));
      // Each side also hears its own beacon: read two datagrams.
      b_knows_a = b_knows_a || discover(*b, "sys-a") || discover(*b, "sys-a");
    });
    a_knows_b = a_knows_b || discover(*a, "sys-b") || discover(*a, "sys-b");
    return a_knows_b && b_knows_a;
  }));
  EXPECT_EQ(a->get_host_ip("sys-b"), "10.99.0.2");

  test::inbox at_b;
  b->set_message_handler(7, [&](const std::string& payload, const std::string& host, const std::string& ip) {
    at_b.add(payload + "|" + host + "|" + ip);
  });
  a->set_enabled(true);
  ns.in_other([&] { b->set_enabled(true); });
  ASSERT_TRUE(wait_until([&] {
    const auto states = a->get_host_states();
    return states.size() == 2 && !states[1].unreachable && a->get_connected_from() == std::vector<std::string>{"sys-b"};
  }));
  a->send_message(7, "hello b");
  ASSERT_TRUE(at_b.wait_for(1));
  EXPECT_EQ(at_b.items(), std::vector<std::string>{"hello b|sys-a|10.99.0.1"});

  // Multicast mode: the next datagram goes to the group on the adapter.
  sa.multicast = true;
  sb.multicast = true;
  ns.in_other([&] { b->check_multicast_setting(); });
  bool got = false;
  ASSERT_TRUE(wait_until([&] {
    a->send_udp_message("group text");
    ns.in_other([&] {
      for (int i = 0; i < 5 && !got; ++i) got = b->get_udp_message() == "group text";
    });
    return got;
  }));
  EXPECT_EQ(a->get_udp_destination(), "236.11.11.8");

  // The assistant socket listens on the loopback only: another machine
  // cannot reach it.
  EXPECT_EQ(a->get_network_assistant_messages(), std::vector<std::string>{""});  // binds
  ns.in_other([&] {
    socket_udp s(0);
    s.send_text("quit from afar", assist, "10.99.0.1");
  });
  socket_udp local(0);
  local.send_text("local", assist, "127.0.0.1");
  std::vector<std::string> received;
  ASSERT_TRUE(wait_until([&] {
    for (const std::string& m : a->get_network_assistant_messages())
      if (!m.empty()) received.push_back(m);
    return !received.empty();
  }));
  EXPECT_EQ(received, std::vector<std::string>{"local"});

  ns.in_other([&] { b.reset(); });
  a.reset();
}

}  // namespace
}  // namespace ulra::socket
