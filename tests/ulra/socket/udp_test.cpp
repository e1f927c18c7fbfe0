#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "support/free_port.h"
#include "support/report_capture.h"
#include "support/wait.h"
#include "ulra/socket/socket_udp.h"
#include "ulra/socket/test_peers.h"
#include "ulra/timing/clock.h"

namespace {

using ulra::socket::socket_udp;
using ulra::test::free_port;

// A plain sender, so the receive paths are not tested against themselves.
void raw_send(int port, const std::string& data) {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::sendto(s, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::close(s);
}

// Polls a non-blocking socket with the arguments of its bind.
int receive_within(socket_udp& s, std::string& out, int port, const std::string& local = "127.0.0.1", int size = -1) {
  int n = -1;
  ulra::test::wait_until([&] { return (n = s.receive(out, port, "", size, local)) != -1; },
                         std::chrono::milliseconds(3000));
  return n;
}

TEST(udp, nonblocking_receive_with_nothing_waiting) {
  socket_udp s(1);
  std::string out = "unchanged";
  ulra::test::report_capture capture;
  EXPECT_EQ(s.receive(out, free_port(), "", -1, "127.0.0.1"), -1);
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(capture.records().empty());
}

TEST(udp, binds_once_per_port_and_address) {
  socket_udp s(1);
  const int port = free_port();
  std::string out;
  s.receive(out, port, "", -1, "127.0.0.1");
  const int handle = s.get_handle();
  s.receive(out, port, "", -1, "127.0.0.1");
  EXPECT_EQ(s.get_handle(), handle);
  raw_send(port, "first");
  EXPECT_EQ(receive_within(s, out, port), 5);
  EXPECT_EQ(out, "first");
  EXPECT_EQ(s.get_sender_address(), "127.0.0.1");

  s.receive(out, port, "", -1, "");  // another local address: reopened and bound again
  EXPECT_NE(s.get_handle(), -1);
  EXPECT_EQ(s.get_bound_address(), "");
  raw_send(port, "second");
  EXPECT_EQ(receive_within(s, out, port, ""), 6);
  EXPECT_EQ(out, "second");
}

TEST(udp, empty_and_oversize_datagrams_never_end_a_receiver) {
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source use(clock);
  clock.set_monotonic_ms(1'000'000);
  socket_udp::reset_log_throttles();
  socket_udp s(1);
  const int port = free_port();
  std::string out = "before";
  s.receive(out, port, "", 1000, "127.0.0.1");
  ulra::test::report_capture capture;

  raw_send(port, "");
  raw_send(port, std::string(2000, 'x'));
  raw_send(port, std::string(2000, 'y'));
  raw_send(port, "after");
  // The empty datagram is skipped; each oversize one gives 0 and is dropped;
  // the receiver then gets the next datagram whole.
  std::vector<int> results;
  ulra::test::wait_until([&] {
    const int n = s.receive(out, port, "", 1000, "127.0.0.1");
    if (n != -1) results.push_back(n);
    return n > 0;
  });
  EXPECT_EQ(results, (std::vector<int>{0, 0, 5}));
  EXPECT_EQ(out, "after");
  // One throttled record for the burst, with the note.
  ASSERT_EQ(capture.records().size(), 1u);
  const auto r = capture.records()[0];
  EXPECT_EQ(r.level, 2);
  EXPECT_EQ(r.module, "");
  EXPECT_EQ(r.text, "socket_udp::receive from : 127.0.0.1 on port [" + std::to_string(port) +
                        "] failed with error : ULRA_SOCKET_ERROR_MSGSIZE\nlocal address : 127.0.0.1"
                        "\n(Note: This issue may have been triggered several times.)");
}

TEST(udp, failed_bind_is_retried_and_reported_once_per_period) {
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source use(clock);
  clock.set_monotonic_ms(1'000'000);
  socket_udp::reset_log_throttles();
  // Another endpoint holds the port, without address reuse.
  const int port = free_port();
  const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

  socket_udp s(1);
  std::string out = "unchanged";
  ulra::test::report_capture capture;
  const std::string failure = "SOCKET_UDP_V3::bind() : bind() Failed.\nIP : 127.0.0.1:" + std::to_string(port) +
                              "\nError: ULRA_SOCKET_ERROR_ADDRINUSE\n(Note: This issue may have been triggered "
                              "several times.)";
  EXPECT_EQ(s.receive(out, port, "", -1, "127.0.0.1"), 0);
  EXPECT_EQ(s.receive(out, port, "", -1, "127.0.0.1"), 0);
  EXPECT_EQ(s.get_bound_port(), -1);
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(capture.count(failure), 1);  // the second failure falls in the same period
  clock.advance_ms(5000);
  EXPECT_EQ(s.receive(out, port, "", -1, "127.0.0.1"), 0);
  EXPECT_EQ(capture.count(failure), 2);

  // Once the port is free, the same request binds and receives.
  ::close(holder);
  EXPECT_EQ(s.receive(out, port, "", -1, "127.0.0.1"), -1);
  EXPECT_EQ(s.get_bound_port(), port);
  raw_send(port, "freed");
  EXPECT_EQ(receive_within(s, out, port), 5);
  EXPECT_EQ(out, "freed");
  EXPECT_EQ(capture.count("bind() Failed"), 2);
}

TEST(udp, address_parameter_is_reported_once) {
  socket_udp s(1);
  std::string out;
  ulra::test::report_capture capture;
  const int port = free_port();
  s.receive(out, port, "10.0.0.1", -1, "127.0.0.1");
  s.receive(out, port, "10.0.0.1", -1, "127.0.0.1");
  ASSERT_EQ(capture.summaries().size(), 1u);
  EXPECT_EQ(capture.summaries()[0].rfind("address.empty() | The third parameter 'address'", 0), 0u);
}

TEST(udp, send_paths) {
  socket_udp s(1);
  ulra::test::report_capture capture;
  EXPECT_EQ(s.send_text("x", 9, ""), 0);  // empty host: nothing
  // A dotted text that is no address is refused, not sent anywhere.
  EXPECT_EQ(s.send_text("x", 9, "1.2.3.x"), 0);
  EXPECT_EQ(capture.count("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_NONE.\nIP : 1.2.3.x:9"), 1);

  socket_udp receiver(1);
  const int port = free_port();
  std::string out;
  receiver.receive(out, port, "", -1, "127.0.0.1");
  EXPECT_EQ(s.send_text("by name", port, "localhost"), 7);  // resolved
  EXPECT_EQ(receive_within(receiver, out, port), 7);
  EXPECT_EQ(out, "by name");
  EXPECT_EQ(s.send_text("x", port, "0.0.0.0"), 1);  // logged, still sent (to this host)
  EXPECT_EQ(capture.count("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_ANY.\nIP : 0.0.0.0:"), 1);
}

TEST(udp, socat_peer_both_directions) {
  if (!ulra::test::tool_available("socat")) GTEST_SKIP() << "socat not installed";
  const int to_socat = free_port();
  ulra::test::spawned_process socat(
      {"socat", "-u", "UDP4-RECV:" + std::to_string(to_socat) + ",bind=127.0.0.1", "STDOUT"});
  ASSERT_TRUE(socat.started());
  socket_udp s(1);
  std::string expected;
  // socat needs a moment to bind; send until it reports the bytes.
  for (int i = 0; i < 200 && socat.output().find("cue 1") == std::string::npos; ++i) {
    s.send_text("cue 1\n", to_socat, "127.0.0.1");
    socat.read_output(1, 20);
  }
  EXPECT_NE(socat.output().find("cue 1\n"), std::string::npos);

  // A socket that has sent is bound by the system already; receive on a
  // fresh one.
  socket_udp r(1);
  const int to_us = free_port();
  std::string out;
  r.receive(out, to_us, "", -1, "127.0.0.1");
  ulra::test::spawned_process sender(
      {"sh", "-c", "printf 'GO 12.5' | socat -u - UDP4-SENDTO:127.0.0.1:" + std::to_string(to_us)});
  EXPECT_EQ(receive_within(r, out, to_us), 7);
  EXPECT_EQ(out, "GO 12.5");
}

TEST(udp, interrupt_wakes_a_blocked_receiver) {
  socket_udp s(0);
  const int port = free_port();
  s.bind(port, "127.0.0.1");
  std::atomic<int> result{1000};
  std::atomic<int> received{0};
  std::thread receiver([&] {
    char buffer[2048];
    for (int i = 0; i < 100; ++i) {
      const int n = s.receive_into(buffer, sizeof buffer);
      if (n > 0) ++received;
      if (n < 0) {
        result = n;
        return;
      }
    }
  });
  raw_send(port, "");  // an empty datagram does not end the receiver
  raw_send(port, "one");
  ulra::test::wait_until([&] { return received == 1; });
  s.interrupt_receive();
  receiver.join();
  EXPECT_EQ(received, 1);
  EXPECT_EQ(result, -1);
}

// --- Inside a private network namespace ---------------------------------------
//
// Multicast and broadcast never leave this machine: the tests below run only
// in a child process of this binary started with `unshare -n`, whose only
// interface is its own loopback.

bool in_private_namespace() {
  return std::getenv("ULRA_TEST_IN_NETNS") != nullptr;
}

TEST(udp_netns, runs_namespace_tests_in_a_private_network) {
  if (in_private_namespace()) GTEST_SKIP() << "already inside";
  if (::geteuid() != 0 || !ulra::test::tool_available("unshare") || !ulra::test::tool_available("ip"))
    GTEST_SKIP() << "network namespaces need root, unshare and ip";
  if (std::system("unshare -n true 2>/dev/null") != 0) GTEST_SKIP() << "this system refuses new network namespaces";
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  ulra::test::spawned_process child({"unshare", "-n", "sh", "-c",
                                   std::string("ip link set lo up multicast on && ULRA_TEST_IN_NETNS=1 '") + self +
                                       "' --gtest_filter='udp_in_netns.*' 2>&1"});
  ASSERT_TRUE(child.started());
  const int status = child.wait_exit(60000);
  child.read_output(1 << 20, 100);
  EXPECT_EQ(status, 0) << child.output();
  EXPECT_NE(child.output().find("[  PASSED  ]"), std::string::npos) << child.output();
}

class udp_in_netns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!in_private_namespace()) GTEST_SKIP() << "runs only inside its private network namespace";
  }
};

TEST_F(udp_in_netns, multicast_on_loopback) {
  const int port = free_port();
  socket_udp receiver(1), sender(1);
  receiver.set_socket_shared(true);
  std::string out;
  receiver.receive(out, port, "", -1, "");
  ASSERT_EQ(receiver.join_multicast_group("236.11.11.8", "127.0.0.1"), 0);
  ASSERT_EQ(sender.set_multicast_interface("127.0.0.1"), 0);
  ASSERT_EQ(sender.set_multicast_ttl(1), 0);
  EXPECT_EQ(sender.send_text("hub hello", port, "236.11.11.8"), 9);
  ASSERT_EQ(receive_within(receiver, out, port, ""), 9);
  EXPECT_EQ(out, "hub hello");
  EXPECT_EQ(receiver.leave_multicast_group("236.11.11.8", "127.0.0.1"), 0);
  ulra::test::report_capture capture;
  EXPECT_LT(receiver.leave_multicast_group("236.11.11.8", "127.0.0.1"), 0);  // not a member any more
  EXPECT_EQ(capture.count("SOCKET::socket_udp::leave_multicast_group() - Failed.\nError : "), 1);
}

TEST_F(udp_in_netns, unresolved_host_is_an_error_not_a_broadcast) {
  const int port = free_port();
  socket_udp listener(1);
  listener.set_socket_shared(true);
  std::string out;
  listener.receive(out, port, "", -1, "");  // would see a datagram to 255.255.255.255 sent here
  socket_udp s(1);
  ulra::test::report_capture capture;
  EXPECT_EQ(s.send_text("x", port, "no-such-host-kaveli-test"), 0);
  EXPECT_EQ(capture.count("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_NONE.\nIP : -1:" +
                          std::to_string(port)),
            1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(listener.receive(out, port, "", -1, ""), -1);
}

TEST_F(udp_in_netns, broadcast_reaches_socket_bound_to_any) {
  const int port = free_port();
  socket_udp receiver(1), sender(1);
  std::string out;
  receiver.receive(out, port, "", -1, "");
  const int sent = sender.send_text("all", port, "127.255.255.255");
  ASSERT_EQ(sent, 3);
  ASSERT_EQ(receive_within(receiver, out, port, ""), 3);
  EXPECT_EQ(out, "all");
}

TEST_F(udp_in_netns, interface_filter_binds_any_and_keeps_its_interface) {
  const int port = free_port();
  socket_udp receiver(1), sender(1);
  receiver.set_interface_filter(true);
  std::string out;
  receiver.receive(out, port, "", -1, "127.0.0.1");  // bound to all addresses, filtered to lo
  sender.send_text("on lo", port, "127.255.255.255");
  ASSERT_EQ(receive_within(receiver, out, port, "127.0.0.1"), 5);
  EXPECT_EQ(out, "on lo");
}

}  // namespace
