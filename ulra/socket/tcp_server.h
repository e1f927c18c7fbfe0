#pragma once
// A worker thread that listens on one TCP port, accepts every client as a
// peer socket, checks the clients once a period, drops the lost ones,
// gathers all their messages into one list and sends framed messages to all
// clients or to one address.
//
//   ulra::socket::tcp_server server(55506);
//   server.set_message_notify([&] { wake_my_loop(); });  // optional
//   server.send_to_all("hello");
//   for (auto& m : server.take_messages()) handle(m);
//
// One thread serves the listener and every client: it waits on all the
// sockets and on a wake-up (sends that could not finish on the caller's
// thread, stop, settings) and on a timer set to the next check, send
// deadline or incomplete-message deadline (never more than a second). A send is tried at once on
// the caller's thread and never blocks it.
//
// Client checks: a server that speaks the systems' own framing
// (`tcp_message_delimiter`, the default) probes each client with the
// keep-alive message. A server given another delimiter (newline-delimited
// show-control text, a stream protocol of its own) never writes the probe
// into its clients' streams. On both, a client whose end of the stream has
// been seen for a whole check period (half-closed or gone) is dropped, and
// so is one whose incomplete message is older than
// `incomplete_timeout_ms` and larger than `incomplete_min_bytes`.
//
// Limits (settings on the object, defaults below):
// - per client: its queues hold at most `max_queued_messages` (1000) and
//   its send queue at most `max_queued_bytes`; a client that sends more
//   than `max_message_size` bytes without a delimiter is dropped, and no
//   read asks for more than what is left under that size;
// - per server: the gathered messages and the clients' incomplete messages
//   together hold at most `max_held_bytes` (64 MiB): before a read the
//   oldest gathered messages make room (dropped, counted, reported once per
//   5 s); when incomplete messages alone fill it, the client with the
//   largest one is dropped. The gathered list also holds at most
//   `max_gathered_messages`;
// - at most `max_connections` clients (256); further ones are accepted and
//   closed at once, counted and reported once per 5 s.
// A failure to start the thread or to accept is reported once per 5 s and
// retried (the thread at the owner's next call, at most once per second;
// accepts after a pause of 100 ms): the server never stops serving.
//
// Thread contract: the owner's threads call the public operations; the
// server's own thread accepts, reads, writes, checks and gathers, and calls
// the message notification (with no server lock held). Lock order:
// clients, then messages; clients, then a client's locks; addresses alone.
// `take_messages`, `get_client_addresses` and `get_counters` never wait for
// the clients lock.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/socket/peer_socket.h"
#include "ulra/socket/tcp_socket.h"
#include "ulra/threading/thread.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {

class tcp_server : public ulra::threading::thread {
 public:
  static constexpr std::size_t default_max_gathered_messages = 100000;
  static constexpr std::size_t default_max_held_bytes = 64u << 20;
  static constexpr int default_max_connections = 256;
  static constexpr std::int64_t default_incomplete_timeout_ms = 10000;
  static constexpr std::size_t default_incomplete_min_bytes = 256;
  static constexpr std::int64_t start_retry_ms = 1000;
  static constexpr std::int64_t accept_retry_ms = 100;

  // What the server has held and refused, for owners and tests.
  struct counters {
    std::size_t bytes_held = 0;       // gathered messages + incomplete messages
    std::size_t peak_bytes_held = 0;  // the most it ever held
    std::uint64_t messages_received = 0;
    std::uint64_t messages_dropped = 0;
    std::uint64_t connections_refused = 0;
    std::uint64_t connections_dropped = 0;  // by a limit (size, held bytes, incomplete message)
    std::uint64_t accept_failures = 0;
    std::uint64_t thread_start_failures = 0;
  };

  // Port 0 lets the system choose (see `get_port`).
  explicit tcp_server(int port);
  ~tcp_server() override;

  void start_tcp_server();
  void stop_tcp_server();
  void set_port(int port);
  void restart(int port);

  void send_to_all(const std::string& message);
  void send_to(const std::string& message, const std::string& address);
  std::vector<std::string> take_messages();
  std::vector<std::string> get_client_addresses() const;
  int get_num_clients() const;
  int get_max_send_queue_length() const;
  counters get_counters() const;

  // Called on the server's thread after new messages were gathered.
  void set_message_notify(std::function<void()> notify);

  void set_delimiter(const std::string& delimiter);
  void set_max_queued_messages(int limit);
  void set_max_queued_bytes(std::size_t bytes);
  void set_check_period(std::int64_t ms);
  void set_tcp_no_delay(bool on);
  void set_max_message_size(std::size_t bytes);
  void set_max_gathered_messages(std::size_t limit);
  void set_max_held_bytes(std::size_t bytes);
  void set_max_connections(int limit);
  void set_incomplete_limits(std::int64_t timeout_ms, std::size_t min_bytes);

  // The port listened on: the one given, or the system's choice for 0.
  int get_port() const;
  // Whether clients are probed with the keep-alive message.
  bool probes_clients() const;

  // Test seam: the next `thread_starts` thread starts and `accepts` accepts
  // of every server in the process fail as they do when the system runs out
  // of threads or descriptors.
  static void inject_faults(int thread_starts, int accepts);

 protected:
  void pre_execute() override {}
  void execute(void* argument) override;

 private:
  void wake();
  void retry_start_if_due();
  void accept_new_clients(std::int64_t now);
  void refuse(int handle);
  std::size_t remove_client(std::size_t position);
  void close_all_connections();
  // Reads one piece from a client; returns whether messages were gathered.
  bool read_client(peer_socket* c, std::int64_t now);
  bool make_room(std::size_t wanted);
  void note_dropped(std::size_t dropped);
  void update_client_addresses();
  void check_clients(std::int64_t now);
  std::size_t held_bytes() const;

  std::int64_t last_check_ms_ = 0;
  std::int64_t check_period_ms_ = 1000;
  int port_;
  int max_queued_messages_ = 1000;
  bool is_running_ = false;
  bool stop_requested_ = false;
  bool tcp_no_delay_ = false;
  std::size_t max_queued_bytes_ = peer_socket::default_max_queued_bytes;
  std::size_t max_message_size_ = peer_socket::default_max_message_size;
  int max_connections_ = default_max_connections;
  std::int64_t incomplete_timeout_ms_ = default_incomplete_timeout_ms;
  std::size_t incomplete_min_bytes_ = default_incomplete_min_bytes;
  std::string delimiter_ = tcp_message_delimiter;
  std::shared_ptr<socket_server> server_socket_;
  std::vector<peer_socket*> clients_;
  std::vector<std::string> client_addresses_;
  int wake_fd_ = -1;
  int timer_fd_ = -1;                        // the next deadline of the loop
  std::int64_t armed_deadline_ms_ = -1;      // server thread only
  std::int64_t accept_paused_until_ms_ = 0;  // server thread only
  std::atomic<bool> start_pending_{false};   // the thread could not be started
  std::atomic<std::int64_t> next_start_ms_{0};

  // Under messages_mutex_.
  std::deque<std::string> messages_;
  std::size_t gathered_bytes_ = 0;
  std::size_t max_gathered_messages_ = default_max_gathered_messages;
  std::size_t max_held_bytes_ = default_max_held_bytes;
  std::size_t dropped_since_report_ = 0;
  // Bytes of the clients' incomplete messages; server thread writes.
  std::atomic<std::size_t> incomplete_bytes_{0};
  std::atomic<std::size_t> peak_bytes_held_{0};
  std::atomic<std::uint64_t> messages_received_{0};
  std::atomic<std::uint64_t> messages_dropped_{0};
  std::atomic<std::uint64_t> connections_refused_{0};
  std::atomic<std::uint64_t> connections_dropped_{0};
  std::atomic<std::uint64_t> accept_failures_{0};
  std::atomic<std::uint64_t> thread_start_failures_{0};
  timing::report_throttle overflow_throttle_{5000};
  timing::report_throttle refusal_throttle_{5000};
  timing::report_throttle accept_throttle_{5000};
  timing::report_throttle start_throttle_{5000};

  std::mutex notify_mutex_;
  std::function<void()> message_notify_;

  mutable std::recursive_mutex clients_mutex_;
  mutable std::recursive_mutex messages_mutex_;
  mutable std::recursive_mutex addresses_mutex_;
};

}  // namespace ulra::socket
