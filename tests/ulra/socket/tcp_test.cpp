#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "support/free_port.h"
#include "support/report_capture.h"
#include "support/wait.h"
#include "ulra/socket/peer_socket.h"
#include "ulra/socket/tcp_client.h"
#include "ulra/socket/tcp_server.h"
#include "ulra/socket/tcp_socket.h"
#include "ulra/socket/test_peers.h"
#include "ulra/timing/clock.h"

namespace {

using namespace ulra::socket;
using ulra::test::spawned_process;
using ulra::test::wait_until;

const std::string D = tcp_message_delimiter;

// A python3 standard-library peer. Client mode: connects to the port, sends
// the given chunks with short pauses (so frames arrive split), then prints
// everything it receives in `listen_ms` as hex. Server mode: accepts one
// connection, sends the chunks, prints what it receives as hex.
const char* const python_peer = R"PY(
import socket, sys, time, binascii
mode, port, listen_ms = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
chunks = [binascii.unhexlify(c) for c in sys.argv[4:]]
if mode == "server":
    srv = socket.socket(); srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port)); srv.listen(1)
    print("listening", flush=True)
    srv.settimeout(10); s, _ = srv.accept()
else:
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
for c in chunks:
    s.sendall(c); time.sleep(0.05)
s.settimeout(0.05); got = b""; end = time.time() + listen_ms / 1000.0
while time.time() < end:
    try:
        d = s.recv(65536)
        if not d: break
        got += d
    except socket.timeout:
        pass
print("received " + binascii.hexlify(got).decode(), flush=True)
)PY";

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::vector<std::string> python_args(const std::string& mode, int port, int listen_ms,
                                     const std::vector<std::string>& chunks) {
  std::vector<std::string> args{"python3", "-c", python_peer, mode, std::to_string(port), std::to_string(listen_ms)};
  for (const auto& c : chunks) args.push_back(hex(c));
  return args;
}

std::vector<std::string> take_all(tcp_server& server, std::size_t count, int timeout_ms = 15000) {
  std::vector<std::string> all;
  wait_until(
      [&] {
        for (auto& m : server.take_messages()) all.push_back(m);
        return all.size() >= count;
      },
      std::chrono::milliseconds(timeout_ms));
  return all;
}

TEST(tcp_framing, server_splits_frames_that_arrive_in_pieces) {
  tcp_server server(0);
  const int port = server.get_port();
  ASSERT_GT(port, 0);
  // A, then the first 20 characters of the delimiter; the other 21, B, the
  // delimiter; "?" + delimiter (the probe, dropped); C + two delimiters (C
  // and one empty message); D without delimiter (kept back).
  spawned_process peer(
      python_args("client", port, 300, {"A" + D.substr(0, 20), D.substr(20) + "B" + D, "?" + D + "C" + D + D, "tail"}));
  const auto messages = take_all(server, 4);
  EXPECT_EQ(messages, (std::vector<std::string>{"A", "B", "C", ""}));
  EXPECT_EQ(peer.wait_exit(5000), 0);
}

TEST(tcp_framing, client_thread_sends_framed_and_drops_probe_and_empty_pieces) {
  const int port = ulra::test::free_port();
  spawned_process peer(python_args("server", port, 600, {"A" + D + D + "?" + D + "B"}));
  ASSERT_TRUE(peer.wait_output("listening"));
  auto* client = new tcp_client("127.0.0.1", port, D, "test client");
  client->set_line_mode(true);
  client->send("x");
  std::vector<std::string> messages;
  wait_until([&] {
    client->take_messages(messages);
    return !messages.empty();
  });
  EXPECT_EQ(messages, (std::vector<std::string>{"A"}));  // B waits for its delimiter
  // Line mode: message, delimiter, newline.
  peer.wait_output("received " + hex("x" + D + "\n"), 5000);
  EXPECT_NE(peer.output().find("received " + hex("x" + D + "\n")), std::string::npos) << peer.output();
  delete client;
}

TEST(tcp_framing, client_without_delimiter_takes_chunks_whole) {
  const int port = ulra::test::free_port();
  spawned_process peer(python_args("server", port, 300, {"PWR ON\r", "INPUT 2\r"}));
  ASSERT_TRUE(peer.wait_output("listening"));
  tcp_client client("127.0.0.1", port, "", "projector");
  client.set_line_mode(false);
  client.send("STATUS?\r");
  std::vector<std::string> all, messages;
  wait_until([&] {
    client.take_messages(messages);
    all.insert(all.end(), messages.begin(), messages.end());
    return all.size() >= 2;
  });
  EXPECT_EQ(all, (std::vector<std::string>{"PWR ON\r", "INPUT 2\r"}));
  // The liveness check must not write the keep-alive message into a device
  // protocol.
  EXPECT_TRUE(client.is_connected());
  // Wait for the whole line: the peer's output may arrive in pieces.
  peer.wait_output("received " + hex("STATUS?\r") + "\n", 5000);
  EXPECT_NE(peer.output().find("received " + hex("STATUS?\r") + "\n"), std::string::npos) << peer.output();
}

TEST(tcp_client_thread, empty_host_never_connects) {
  tcp_client client("", 1, D, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(client.is_connected_flag());
  EXPECT_EQ(client.get_failed_attempts(), 0);
  EXPECT_FALSE(client.is_connected());
}

TEST(tcp_client_thread, stops_after_too_many_failed_attempts) {
  ulra::test::report_capture capture;
  tcp_client client("127.0.0.1", ulra::test::free_port(), D, "doomed");
  client.set_connect_failure_pause_ms(0);
  client.set_max_failed_attempts(2);
  ASSERT_TRUE(wait_until([&] { return client.is_finished(); }, std::chrono::milliseconds(5000)));
  EXPECT_EQ(client.get_failed_attempts(), 3);
  EXPECT_EQ(capture.count("] has been failing for too long. Stopping client thread"), 1);
  // A refused target is logged once by the socket, then silently retried.
  EXPECT_EQ(capture.count("ULRA_SOCKET_ERROR_CONNREFUSED"), 1 + capture.count("tcp_client : connection to ["));
  client.stop(true);  // already ended by itself
}

TEST(tcp_client_thread, stop_before_thread_start_is_effective) {
  for (int i = 0; i < 20; ++i) {
    tcp_client client("", 1, D, "short-lived");
    client.stop(true);
    EXPECT_TRUE(client.is_finished());
  }
}

TEST(tcp_client_thread, collector_deletes_in_order) {
  auto* gc = tcp_client_garbage_collector::instance();
  for (int i = 0; i < 3; ++i) gc->add(new tcp_client("", 1, D, "gc " + std::to_string(i)));
  gc->add(nullptr);
  EXPECT_TRUE(wait_until([&] { return gc->queued() == 0; }, std::chrono::milliseconds(3000)));
}

TEST(tcp_server, show_control_clients_never_receive_the_probe) {
  tcp_server server(0);
  server.set_delimiter("\n");
  server.set_check_period(50);
  // A newline show-control console in this process: it sends two commands
  // and reads for several check periods.
  ulra::test::loopback_connection console(server.get_port());
  ASSERT_TRUE(console.connected());
  console.send("GO 1\nSTOP 2\n");
  EXPECT_EQ(take_all(server, 2), (std::vector<std::string>{"GO 1", "STOP 2"}));
  server.send_to_all("OK");
  EXPECT_EQ(console.read_for(400), "OK\n") << "the reply only, no keep-alive text";
  EXPECT_FALSE(server.probes_clients());
  // The console has gone: dropped once its end of stream was seen for a
  // whole check period.
  ::shutdown(console.fd(), SHUT_WR);
  EXPECT_TRUE(wait_until([&] { return server.get_num_clients() == 0; }, std::chrono::milliseconds(3000)));
}

TEST(tcp_server, hub_peers_are_probed_and_closed_clients_removed) {
  tcp_server server(ulra::test::free_port());
  server.set_check_period(50);
  const int port = server.get_port();
  ulra::test::report_capture capture;
  {
    // The peer stays long enough for a loaded machine to accept, read and probe it.
    spawned_process peer(python_args("client", port, 1500, {"hello" + D}));
    EXPECT_EQ(take_all(server, 1), (std::vector<std::string>{"hello"}));
    peer.wait_output(hex("?" + D), 5000);
    EXPECT_NE(peer.output().find(hex("?" + D)), std::string::npos) << "hub peers get the keep-alive probe";
    peer.wait_exit(5000);
  }
  EXPECT_TRUE(wait_until([&] { return server.get_num_clients() == 0; }, std::chrono::milliseconds(3000)));
  EXPECT_GE(capture.count("TCP-server  (" + std::to_string(port) + ") - accepts new client 127.0.0.1"), 1);
  EXPECT_GE(capture.count("\" is shutting down - "), 1);
}

TEST(tcp_server, peer_without_delimiter_is_dropped_at_its_limit) {
  tcp_server server(0);
  server.set_max_message_size(64 * 1024);
  const int port = server.get_port();
  ulra::test::report_capture capture;
  // Two pieces (an argument may hold at most 128 KiB).
  spawned_process flood(python_args("client", port, 1000, {std::string(50 * 1024, 'z'), std::string(50 * 1024, 'z')}));
  EXPECT_TRUE(wait_until([&] { return capture.count("bytes without a message delimiter (limit 65536)") == 1; }));
  EXPECT_TRUE(wait_until([&] { return server.get_num_clients() == 0; }, std::chrono::milliseconds(3000)));
  EXPECT_TRUE(server.take_messages().empty());
  // No read asked for more than what was left under the limit.
  EXPECT_LE(server.get_counters().peak_bytes_held, 64 * 1024 + D.size());
  EXPECT_EQ(server.get_counters().connections_dropped, 1u);
}

TEST(tcp_server, set_port_moves_and_send_to_reaches_first_match) {
  tcp_server server(0);
  const int first = server.get_port();
  {
    ulra::test::report_capture capture;
    server.start_tcp_server();
    EXPECT_EQ(capture.count("tcp_server::start_tcp_server() : thread already running."), 1);
  }
  server.set_port(first);  // same port: nothing
  EXPECT_EQ(server.get_port(), first);
  const int second = ulra::test::free_port();
  server.set_port(second);
  EXPECT_EQ(server.get_port(), second);
  spawned_process a(python_args("client", second, 800, {}));
  ASSERT_TRUE(wait_until([&] { return server.get_num_clients() == 1; }));
  spawned_process b(python_args("client", second, 800, {}));
  ASSERT_TRUE(wait_until([&] { return server.get_num_clients() == 2; }));
  server.send_to("only one", "127.0.0.1");
  a.wait_exit(5000);
  b.wait_exit(5000);
  a.read_output(1 << 16, 100);
  b.read_output(1 << 16, 100);
  EXPECT_NE(a.output().find(hex("only one" + D)), std::string::npos);
  EXPECT_EQ(b.output().find(hex("only one" + D)), std::string::npos);
}

TEST(peer_socket, queues_are_limited) {
  socket_server listening(0, 4, 0);
  const int port = listening.get_local_port();
  // A client that connects and never reads or sends.
  spawned_process idle(python_args("client", port, 3000, {}));
  int handle = -1;
  ASSERT_TRUE(wait_until([&] { return (handle = listening.accept_handle()) >= 0; }));
  peer_socket peer(handle);
  peer.set_max_queued_messages(5);
  ulra::test::report_capture capture;
  auto big = std::make_shared<const std::string>(std::string(1 << 20, 'p'));
  for (int i = 0; i < 50; ++i) peer.send_packet(big);
  EXPECT_LE(peer.send_queue_length(), 5u);
  EXPECT_LE(capture.count("send - internal buffer stack overflow. Data will be lost."), 1);
}

TEST(peer_socket, receive_overflow_is_reported_once_per_period_with_the_count) {
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source use(clock);
  clock.set_monotonic_ms(1'000'000);
  socket_server listening(0, 4, 0);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(listening.get_local_port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int handle = -1;
  ASSERT_TRUE(wait_until([&] { return (handle = listening.accept_handle()) >= 0; }));
  peer_socket peer(handle);
  peer.set_max_queued_messages(5);
  ulra::test::report_capture capture;

  // Each burst goes out in one small send, so the peer reads it whole.
  std::vector<std::string> taken;
  auto burst_until_taken = [&](char tag, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += tag + std::to_string(i) + D;
    ASSERT_EQ(::send(client, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    const std::string last = tag + std::to_string(count - 1);
    // The test serves the peer itself: one read takes the whole burst.
    ASSERT_TRUE(wait_until([&] {
      peer.receive(peer_socket::read_piece, ulra::timing::get_time_ms());
      for (auto& m : peer.take_received()) taken.push_back(std::move(m));
      return !taken.empty() && taken.back() == last;
    }));
  };
  auto overflow_lines = [&] {
    std::vector<std::string> lines;
    for (const auto& r : capture.records("network.peer_socket"))
      if (r.text.find("receive - internal buffer stack overflow. Data will be lost.") != std::string::npos)
        lines.push_back(r.text);
    return lines;
  };
  const std::string note = "\n(Note: This issue may have been triggered several times.)";

  burst_until_taken('a', 20);  // 15 dropped, reported
  EXPECT_EQ(taken, (std::vector<std::string>{"a15", "a16", "a17", "a18", "a19"}));
  ASSERT_EQ(overflow_lines().size(), 1u);
  EXPECT_NE(overflow_lines()[0].find(" 15 message(s) dropped." + note), std::string::npos) << overflow_lines()[0];

  burst_until_taken('b', 20);  // 15 more dropped within the period: counted, not reported
  EXPECT_EQ(overflow_lines().size(), 1u);

  clock.advance_ms(5000);
  burst_until_taken('c', 7);  // 2 more dropped: one line with everything since the last
  ASSERT_EQ(overflow_lines().size(), 2u);
  EXPECT_NE(overflow_lines()[1].find(" 17 message(s) dropped." + note), std::string::npos) << overflow_lines()[1];
  ::close(client);
}

TEST(socket_client, refused_target_is_logged_once_until_success) {
  ulra::test::report_capture capture;
  socket_client c;
  c.set_failure_pause_ms(0);
  const int port = ulra::test::free_port();
  EXPECT_FALSE(c.connect("127.0.0.1", port, false));
  EXPECT_FALSE(c.connect("127.0.0.1", port, false));
  EXPECT_EQ(capture.count("connecting to 127.0.0.1:[" + std::to_string(port) + "] ULRA_SOCKET_ERROR_CONNREFUSED"), 1);
  EXPECT_FALSE(c.connect("host.with.dots.invalid", port, false));  // never resolved
  socket_server listening(0, 4, 0);
  EXPECT_TRUE(c.connect("localhost", listening.get_local_port(), false));
  EXPECT_EQ(c.get_address(), "127.0.0.1");
  EXPECT_TRUE(c.is_connected());
}

TEST(socket_server, port_in_use_leaves_invalid_handle) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(s, 1);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  const int port = ntohs(a.sin_port);
  ulra::test::report_capture capture;
  socket_server server(port, 4, 1);
  EXPECT_EQ(server.get_handle(), socket::invalid_handle);
  EXPECT_EQ(
      capture.count("failed to bind to port : " + std::to_string(port) + " with error : ULRA_SOCKET_ERROR_ADDRINUSE"),
      1);
  ::close(s);
}

}  // namespace

TEST(tcp_server, restart_on_the_same_port_listens_again) {
  const int port = ulra::test::free_port();
  tcp_server server(port);
  server.restart(port);
  EXPECT_EQ(server.get_port(), port);
  spawned_process client(python_args("client", port, 800, {}));
  EXPECT_TRUE(wait_until([&] { return server.get_num_clients() == 1; }));
  client.wait_exit(5000);
}
