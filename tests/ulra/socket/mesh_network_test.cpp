#include "ulra/socket/mesh_network.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "support/free_port.h"
#include "support/log_capture.h"
#include "tests/ulra/socket/hub_test_support.h"
#include "ulra/socket/socket_udp.h"

namespace ulra::socket {
namespace {

using test::inbox;

// Two systems on one machine: A on 127.0.0.1, B on 127.0.0.2, one port.
struct mesh_pair {
  explicit mesh_pair(const std::string& group = std::string())
      : port(static_cast<std::uint16_t>(ulra::test::free_port())), a(port), b(port) {
    for (mesh_network* m : {&a, &b}) m->set_multicast_ip(group);
    a.set_servers("a", hosts());
    b.set_servers("b", hosts());
    ta = a.received_.connect([this](const char* d, std::uint64_t n) { at_a.add(std::string(d, n)); });
    tb = b.received_.connect([this](const char* d, std::uint64_t n) { at_b.add(std::string(d, n)); });
  }
  std::vector<host_state> hosts(bool b_unreachable = false) const {
    return {{"a", "127.0.0.1", false}, {"b", "127.0.0.2", b_unreachable}};
  }
  std::uint16_t port;
  mesh_network a, b;
  inbox at_a, at_b;
  signal<const char*, std::uint64_t>::token_ptr ta, tb;
};

// Sends one raw datagram from `from` (a loopback address) to B's receiver.
void send_raw(const std::string& from, const std::string& bytes, std::uint16_t port,
              const std::string& to = "127.0.0.2") {
  socket_udp s(0);
  s.bind(0, from);
  s.send(bytes.data(), static_cast<int>(bytes.size()), port, to);
}

TEST(mesh_network, unicast_delivers_only_along_listed_destinations) {
  mesh_pair p;
  p.a.set_destination("a", "b", true);
  p.a.start();
  p.b.start();
  EXPECT_TRUE(p.a.has_destinations());
  EXPECT_FALSE(p.b.has_destinations());
  p.a.send("hello", 5);
  p.b.send("back", 4);  // B lists nobody: dropped
  ASSERT_TRUE(p.at_b.wait_for(1));
  EXPECT_EQ(p.at_b.items(), std::vector<std::string>{"hello"});

  p.b.set_destination("b", "a", true);  // now B sends to A as well
  EXPECT_TRUE(p.b.has_destinations());
  p.b.send("back", 4);
  ASSERT_TRUE(p.at_a.wait_for(1));
  EXPECT_EQ(p.at_a.items(), std::vector<std::string>{"back"});
}

TEST(mesh_network, unreachable_destination_is_left_out) {
  mesh_pair p;
  p.a.set_destination("a", "b", true);
  p.a.set_servers("a", p.hosts(true));
  p.a.start();
  EXPECT_FALSE(p.a.has_destinations());
  EXPECT_TRUE(p.a.has_destination("a", "b"));  // the choice is kept for when b comes back
  p.a.set_servers("a", p.hosts(false));
  EXPECT_TRUE(p.a.has_destinations());
}

TEST(mesh_network, servers_that_leave_are_removed_from_destination_sets) {
  mesh_network m(1);
  m.set_servers("a", {{"a", "10.0.0.1", false}, {"b", "10.0.0.2", false}, {"c", "10.0.0.3", false}});
  m.set_destination("a", "c", true);
  m.set_destination("b", "c", true);
  m.set_destination("x", "c", true);  // unknown server: nothing
  m.set_servers("a", {{"a", "10.0.0.1", false}, {"b", "10.0.0.2", false}});
  EXPECT_FALSE(m.has_destination("a", "c"));
  EXPECT_FALSE(m.has_destination("b", "c"));
  EXPECT_EQ(m.get_server_names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(m.is_unreachable("c"));
  EXPECT_EQ(m.get_server_address("b"), "10.0.0.2");
}

TEST(mesh_network, set_port_while_stopped_does_not_start) {
  mesh_network m(1000);
  m.set_port(2000);
  EXPECT_EQ(m.get_port(), 2000);
  EXPECT_FALSE(m.is_running());
}

TEST(mesh_network, receiver_ignores_empty_oversize_and_foreign_datagrams) {
  mesh_pair p;
  p.b.set_buffer_size(1024);
  p.b.start();
  ulra::test::log_capture capture;
  send_raw("127.0.0.1", "", p.port);                      // empty: ignored
  send_raw("127.0.0.1", std::string(1025, 'x'), p.port);  // one byte too many: dropped and reported
  send_raw("127.0.0.3", "foreign", p.port);               // not from the table: dropped
  send_raw("127.0.0.1", std::string(1024, 'y'), p.port);  // exactly the buffer: delivered
  send_raw("127.0.0.1", "after", p.port);                 // the receiver is still running
  ASSERT_TRUE(p.at_b.wait_for(2));
  EXPECT_EQ(p.at_b.items(), (std::vector<std::string>{std::string(1024, 'y'), "after"}));
  EXPECT_EQ(p.b.rejected_count(), 1u);
  bool reported = false;
  for (const std::string& m : capture.messages()) {
    reported = reported || m.find(" - Packet is too big (>1024) - Dropped.") != std::string::npos;
  }
  EXPECT_TRUE(reported);
}

TEST(mesh_network, send_queue_is_bounded) {
  mesh_network m(static_cast<std::uint16_t>(ulra::test::free_port()));
  m.set_servers("a", {{"a", "127.0.0.1", false}, {"b", "127.0.0.2", false}});
  m.set_destination("a", "b", true);
  EXPECT_FALSE(m.has_destinations());  // the sender has not computed its list yet: send drops
  m.start();
  m.stop();
  // Stopped with a known destination: messages wait for the next start, at
  // most a queue's worth.
  EXPECT_TRUE(m.has_destinations());
  ulra::test::log_capture capture;
  for (std::size_t i = 0; i < mesh_network::max_queued_messages + 20; ++i) m.send("x", 1);
  EXPECT_EQ(m.queue_dropped_count(), 20u);
  EXPECT_EQ(capture.size(), 1u);
}

// Destinations change on one thread while another starts and stops the
// mesh: the change handlers reach the sockets and the membership that start
// and stop create and free. The sanitizer builds are the real check.
void destinations_change_during_restarts(const std::string& group) {
  mesh_network m(static_cast<std::uint16_t>(ulra::test::free_port()));
  m.set_multicast_ip(group);
  m.set_servers("a", {{"a", "127.0.0.1", false}, {"b", "127.0.0.2", false}});
  std::atomic<bool> done{false};
  std::thread toggler([&] {
    for (int i = 0; i < 200000 && !done.load(); ++i) {
      m.set_destination("a", "b", i % 2 == 0);  // what a sends
      m.set_destination("b", "a", i % 3 == 0);  // what a must join the group for
    }
  });
  for (int cycle = 0; cycle < 40; ++cycle) {
    m.start();
    m.send("x", 1);
    m.stop();
  }
  done = true;
  toggler.join();

  m.set_destination("a", "b", true);
  m.set_destination("b", "a", true);
  m.start();
  EXPECT_TRUE(m.has_destinations());
  EXPECT_EQ(m.is_joined(), !group.empty());
  m.set_destination("a", "b", false);
  m.set_destination("b", "a", false);
  EXPECT_FALSE(m.has_destinations());
  EXPECT_FALSE(m.is_joined());
  m.stop();
}

TEST(mesh_network, destinations_change_during_restarts) {
  destinations_change_during_restarts("");
}

TEST(mesh_network_netns, destinations_change_during_restarts_with_a_group) {
  ULRA_RUN_IN_PRIVATE_NETNS();
  destinations_change_during_restarts("236.10.10.19");
}

TEST(mesh_network, section_round_trips_and_refuses_damage) {
  mesh_network m(55507);
  m.set_servers("a", {{"a", "10.0.0.1", false}, {"b", "10.0.0.2", false}});
  m.set_destination("a", "b", true);
  m.set_multicast_ip("236.10.10.19");
  std::ostringstream os;
  m.write_xml(os);
  EXPECT_EQ(os.str(),
            "<mesh_network>\n<server>\n<name>\na\n</name>\n<destinations>\nb\n</destinations>\n</server>\n"
            "<server>\n<name>\nb\n</name>\n</server>\n<port>\n55507\n</port>\n<multicast_ip>\n236.10.10.19\n"
            "</multicast_ip>\n</mesh_network>\n");

  mesh_network n(1);
  n.set_servers("b", {{"a", "10.0.0.1", false}, {"b", "10.0.0.2", false}});
  std::istringstream is(os.str());
  int changed = 0;
  auto t = n.changed_.connect([&] { ++changed; });
  n.read_xml(is);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(n.has_destination("a", "b"));
  EXPECT_EQ(n.get_port(), 55507);
  EXPECT_EQ(n.get_multicast_ip(), "236.10.10.19");
  EXPECT_EQ(n.get_server_address("a"), "10.0.0.1");  // addresses stay those of the table

  ulra::test::log_capture capture;
  std::istringstream damaged(
      "<mesh_network> <server> <name> ../x </name> <destinations> b </destinations> </server> <server> <name> a "
      "</name> <destinations> /etc </destinations> </server> <port> 99999 </port> <multicast_ip> 1.2.3 "
      "</multicast_ip> </mesh_network>");
  n.read_xml(damaged);
  EXPECT_EQ(n.get_port(), 55507);
  EXPECT_EQ(n.get_multicast_ip(), "236.10.10.19");
  EXPECT_FALSE(n.has_destination("a", "b"));  // a's set was replaced by its (refused) destinations
  EXPECT_EQ(n.get_server_names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(capture.size(), 4u);

  std::istringstream other("<something_else> 1 </something_else>");
  n.read_xml(other);
  std::string first;
  other >> first;
  EXPECT_EQ(first, "<something_else>");  // set back, nothing read
}

TEST(mesh_network_netns, multicast_group_follows_the_destinations) {
  ULRA_RUN_IN_PRIVATE_NETNS();
  mesh_pair p("236.10.10.19");
  p.a.set_destination("a", "b", true);
  p.b.set_destination("a", "b", true);
  p.a.start();
  p.b.start();
  EXPECT_TRUE(p.b.is_joined());   // a sends to b
  EXPECT_FALSE(p.a.is_joined());  // nobody sends to a: it leaves the group
  p.a.send("to the group", 12);
  ASSERT_TRUE(p.at_b.wait_for(1));
  EXPECT_EQ(p.at_b.items(), std::vector<std::string>{"to the group"});

  // A datagram from a server that does not list b is dropped.
  send_raw("127.0.0.2", "from b itself", p.port, "236.10.10.19");
  p.a.send("second", 6);
  ASSERT_TRUE(p.at_b.wait_for(2));
  EXPECT_EQ(p.at_b.items(), (std::vector<std::string>{"to the group", "second"}));
  EXPECT_TRUE(p.at_a.items().empty());

  // Each system keeps its own table: once b's table says a no longer sends
  // to it, b leaves the group.
  p.b.set_destination("a", "b", false);
  EXPECT_FALSE(p.b.is_joined());
}

}  // namespace
}  // namespace ulra::socket
