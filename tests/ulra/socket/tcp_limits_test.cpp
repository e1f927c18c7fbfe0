// Bounded attacks on the TCP server and client over loopback. Every limit is
// read from the objects' own counters, never from the process's memory.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>

#include "support/report_capture.h"
#include "support/wait.h"
#include "ulra/socket/tcp_client.h"
#include "ulra/socket/tcp_server.h"
#include "ulra/socket/test_peers.h"
#include "ulra/timing/clock.h"

namespace {

using namespace ulra::socket;
using ulra::test::loopback_connection;
using ulra::test::wait_until;

const std::string D = tcp_message_delimiter;

int thread_count() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

// Restores the process's injected faults whatever the test's outcome.
struct fault_guard {
  ~fault_guard() {
    tcp_server::inject_faults(0, 0);
    tcp_client::inject_thread_start_faults(0);
  }
};

TEST(tcp_server_limits, messages_nobody_takes_are_bounded_by_bytes_oldest_dropped) {
  tcp_server server(0);
  server.set_max_held_bytes(1 << 20);
  ulra::test::report_capture capture;
  loopback_connection flood(server.get_port());
  ASSERT_TRUE(flood.connected());
  const int count = 8000;
  std::string burst;
  for (int i = 0; i < count; ++i) burst += std::string(1000, 'm') + std::to_string(i) + D;
  ASSERT_EQ(flood.send(burst, 10000), burst.size());
  ASSERT_TRUE(wait_until([&] { return server.get_counters().messages_received == count; }));

  const tcp_server::counters c = server.get_counters();
  EXPECT_LE(c.peak_bytes_held, std::size_t{1} << 20);
  const std::vector<std::string> kept = server.take_messages();
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), std::string(1000, 'm') + std::to_string(count - 1)) << "the newest stay";
  EXPECT_EQ(c.messages_dropped + kept.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(capture.count("messages not taken in time were dropped."), 1) << "one report per 5 s";
  EXPECT_EQ(server.get_counters().bytes_held, 0u);
}

TEST(tcp_server_limits, huge_messages_are_held_within_the_server_total) {
  tcp_server server(0);
  server.set_max_message_size(8 << 20);
  server.set_max_held_bytes(10 << 20);
  loopback_connection pusher(server.get_port());
  const std::string huge(4 << 20, 'h');
  for (int i = 0; i < 5; ++i) ASSERT_EQ(pusher.send(huge + D, 10000), huge.size() + D.size());
  ASSERT_TRUE(wait_until([&] { return server.get_counters().messages_received == 5; }));
  const tcp_server::counters c = server.get_counters();
  EXPECT_LE(c.peak_bytes_held, std::size_t{10} << 20);
  EXPECT_GE(c.messages_dropped, 3u);
  EXPECT_EQ(server.get_num_clients(), 1) << "large messages within the limits keep their connection";
}

TEST(tcp_server_limits, when_incomplete_messages_fill_the_server_the_largest_goes) {
  tcp_server server(0);
  server.set_max_message_size(1 << 20);
  server.set_max_held_bytes(64 << 10);
  ulra::test::report_capture capture;
  loopback_connection big(server.get_port()), small(server.get_port());
  ASSERT_TRUE(wait_until([&] { return server.get_num_clients() == 2; }));
  ASSERT_EQ(big.send(std::string(60 << 10, 'b')), std::size_t{60} << 10);
  ASSERT_TRUE(wait_until([&] { return server.get_counters().bytes_held == std::size_t{60} << 10; }));
  small.send(std::string(10 << 10, 's'));
  ASSERT_TRUE(wait_until([&] { return big.closed_by_peer(); }));
  EXPECT_FALSE(small.closed_by_peer());
  EXPECT_LE(server.get_counters().peak_bytes_held, std::size_t{64} << 10);
  EXPECT_EQ(server.get_counters().connections_dropped, 1u);
  EXPECT_EQ(capture.count("bytes (limit 65536); dropping client 127.0.0.1 with an incomplete message of 61440 bytes."),
            1);
}

TEST(tcp_server_limits, clients_beyond_the_cap_are_refused_and_counted) {
  tcp_server server(0);
  server.set_max_connections(3);
  ulra::test::report_capture capture;
  std::vector<std::unique_ptr<loopback_connection>> clients;
  for (int i = 0; i < 5; ++i) {
    clients.push_back(std::make_unique<loopback_connection>(server.get_port()));
    ASSERT_TRUE(clients.back()->connected());
  }
  ASSERT_TRUE(wait_until([&] { return server.get_counters().connections_refused == 2; }));
  EXPECT_EQ(server.get_num_clients(), 3);
  EXPECT_TRUE(wait_until([&] { return clients[3]->closed_by_peer() && clients[4]->closed_by_peer(); }));
  EXPECT_FALSE(clients[0]->closed_by_peer());
  EXPECT_EQ(capture.count("refused a connection from 127.0.0.1: 3 clients are connected (the limit)."), 1);
}

// A client that keeps a line open (a slow-loris) and one that has
// half-closed its side are dropped; a short incomplete line (someone typing)
// and an active client stay.
TEST(tcp_server_limits, incomplete_lines_and_half_closed_clients_end_their_connections) {
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source use(clock);
  clock.set_monotonic_ms(1'000'000);
  tcp_server server(0);
  server.set_delimiter("\n");
  server.set_check_period(1000);
  server.set_incomplete_limits(10000, 16);
  ulra::test::report_capture capture;
  const int port = server.get_port();
  loopback_connection typist(port), loris(port), half(port), active(port);
  ASSERT_TRUE(wait_until([&] { return server.get_num_clients() == 4; }));
  typist.send("GO");
  loris.send(std::string(100, 'x'));
  ::shutdown(half.fd(), SHUT_WR);
  ASSERT_TRUE(wait_until([&] { return server.get_counters().bytes_held == 102; }));
  // Each round moves the clock a second on and wakes the server with a
  // complete line.
  ASSERT_TRUE(wait_until([&] {
    clock.advance_ms(1000);
    active.send("ping\n");
    return server.get_num_clients() == 2;
  }));
  EXPECT_TRUE(wait_until([&] { return loris.closed_by_peer() && half.closed_by_peer(); }));
  EXPECT_FALSE(typist.closed_by_peer());
  EXPECT_FALSE(active.closed_by_peer());
  EXPECT_EQ(server.get_counters().connections_dropped, 1u);
  EXPECT_EQ(
      capture.count("has kept an incomplete message of 100 bytes for more than 10000 ms. Dropping the connection."), 1);
}

TEST(tcp_server_limits, a_client_that_does_not_read_is_bounded_then_dropped) {
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source use(clock);
  clock.set_monotonic_ms(1'000'000);
  tcp_server server(0);
  server.set_max_queued_bytes(1 << 20);
  ulra::test::report_capture capture;
  loopback_connection sleeper(server.get_port());
  ASSERT_TRUE(wait_until([&] { return server.get_num_clients() == 1; }));
  for (int i = 0; i < 64; ++i) server.send_to_all(std::string(256 << 10, 's'));  // 16 MiB
  EXPECT_LE(server.get_max_send_queue_length(), 5) << "1 MiB of 256 KiB packets, plus the one in flight";
  EXPECT_EQ(capture.count("send - internal buffer stack overflow. Data will be lost."), 1);
  // A packet that cannot go out within a second ends the connection (its
  // rest could never be sent without corrupting the stream).
  clock.advance_ms(peer_socket::send_timeout_ms);
  server.send_to_all("x");
  EXPECT_TRUE(wait_until([&] { return server.get_num_clients() == 0; }));
  EXPECT_EQ(capture.count("peer_socket::process_packets_to_send_async() Failed, packet will be lost."), 1);
}

TEST(tcp_server_limits, a_thousand_idle_clients_are_served_by_one_thread) {
  const rlim_t needed = 2300;  // both ends of every connection, and the rest
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  if (old.rlim_cur < needed) {
    rlimit raised = old;
    raised.rlim_cur = std::min<rlim_t>(old.rlim_max, 4096);
    if (raised.rlim_cur < needed || ::setrlimit(RLIMIT_NOFILE, &raised) != 0)
      GTEST_SKIP() << "needs " << needed << " descriptors; the hard limit is " << old.rlim_max;
  }
  struct restore {
    rlimit limit;
    ~restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
  } restore_limit{old};
  {
    tcp_server server(0);
    server.set_max_connections(1001);
    const int threads = thread_count();
    std::vector<std::unique_ptr<loopback_connection>> idle;
    for (int i = 0; i < 1000; ++i) {
      idle.push_back(std::make_unique<loopback_connection>(server.get_port()));
      ASSERT_TRUE(idle.back()->connected()) << i;
    }
    ASSERT_TRUE(wait_until([&] { return server.get_num_clients() == 1000; }, std::chrono::seconds(30)));
    EXPECT_EQ(thread_count(), threads) << "no thread per client";
    loopback_connection talker(server.get_port());
    talker.send("hello" + D);
    std::vector<std::string> got;
    ASSERT_TRUE(wait_until([&] {
      for (auto& m : server.take_messages()) got.push_back(m);
      return !got.empty();
    }));
    EXPECT_EQ(got, std::vector<std::string>{"hello"});
    server.send_to_all("bye");
    EXPECT_NE(idle.back()->read_for(2000).find("bye" + D), std::string::npos);
  }
}

TEST(tcp_server_faults, a_thread_that_cannot_start_or_an_accept_that_fails_is_retried) {
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source use(clock);
  clock.set_monotonic_ms(1'000'000);
  ulra::test::report_capture capture;
  fault_guard guard;
  tcp_server::inject_faults(1, 0);
  tcp_server server(0);
  EXPECT_EQ(server.get_counters().thread_start_failures, 1u);
  EXPECT_EQ(capture.count("its thread could not be started; retrying."), 1);
  // The listener queues the client meanwhile; the owner's next call after
  // the retry pause starts the thread.
  loopback_connection early(server.get_port());
  ASSERT_TRUE(early.connected());
  EXPECT_EQ(server.get_num_clients(), 0);
  clock.advance_ms(tcp_server::start_retry_ms);
  ASSERT_TRUE(wait_until([&] { return server.get_num_clients() == 1; }));

  tcp_server::inject_faults(0, 2);
  loopback_connection late(server.get_port());
  // Each failure rests the listener for a moment of the clock.
  for (std::uint64_t failures = 1; failures <= 2; ++failures) {
    ASSERT_TRUE(wait_until([&] { return server.get_counters().accept_failures == failures; }));
    clock.advance_ms(tcp_server::accept_retry_ms);
  }
  ASSERT_TRUE(wait_until([&] { return server.get_num_clients() == 2; }));
  EXPECT_EQ(server.get_counters().accept_failures, 2u);
  EXPECT_EQ(capture.count("accepting a connection failed with error : ULRA_SOCKET_ERROR_MFILE; retrying."), 1);
  server.send_to_all("served");
  EXPECT_NE(late.read_for(2000).find("served" + D), std::string::npos);
}

TEST(tcp_server_faults, a_client_whose_thread_cannot_start_is_retried_by_its_owner) {
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source use(clock);
  clock.set_monotonic_ms(1'000'000);
  ulra::test::report_capture capture;
  fault_guard guard;
  tcp_server remote(0);
  tcp_client::inject_thread_start_faults(1);
  tcp_client client("127.0.0.1", remote.get_port(), D, "late");
  client.set_line_mode(false);
  EXPECT_EQ(client.get_thread_start_failures(), 1u);
  EXPECT_EQ(capture.count("tcp_client late [127.0.0.1:" + std::to_string(remote.get_port()) +
                          "] : its thread could not be started; retrying."),
            1);
  client.send("queued");  // too early for a retry: stays queued
  EXPECT_EQ(remote.get_num_clients(), 0);
  clock.advance_ms(1000);
  client.send("after");  // retries the start
  std::vector<std::string> got;
  ASSERT_TRUE(wait_until([&] {
    for (auto& m : remote.take_messages()) got.push_back(m);
    return got.size() >= 2;
  }));
  EXPECT_EQ(got, (std::vector<std::string>{"queued", "after"}));
}

TEST(tcp_client_limits, received_messages_nobody_takes_are_bounded_by_bytes) {
  tcp_server remote(0);
  tcp_client client("127.0.0.1", remote.get_port(), D, "sink");
  client.set_line_mode(false);
  client.set_max_received_bytes(4 << 20);
  ASSERT_TRUE(wait_until([&] { return remote.get_num_clients() == 1; }));
  for (int i = 0; i < 6; ++i) remote.send_to_all(std::string(3 << 20, 'h') + std::to_string(i));
  ASSERT_TRUE(wait_until([&] { return client.get_dropped_messages() == 5; }));
  EXPECT_LE(client.get_received_bytes(), (std::size_t{3} << 20) + 1);
  std::vector<std::string> got;
  client.take_messages(got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].back(), '5') << "the newest stays";
}

TEST(tcp_client_limits, the_send_queue_is_bounded_by_count_and_bytes) {
  tcp_client client("", 1, D, "stopped");
  client.stop(true);  // nobody takes the queue
  client.set_max_send_queue(10, 1 << 20);
  for (int i = 0; i < 20; ++i) client.send("m");
  EXPECT_EQ(client.pending_send_count(), 10);
  EXPECT_EQ(client.get_dropped_messages(), 10u);
  for (int i = 0; i < 8; ++i) client.send(std::string(256 << 10, 'b'));
  EXPECT_EQ(client.pending_send_count(), 3) << "three 256 KiB messages and their delimiters fit in 1 MiB";
  EXPECT_EQ(client.get_dropped_messages(), 28u - 3u);
}

}  // namespace
