#pragma once
// A worker thread that keeps one TCP connection to a host and port, sends
// what its owner queues and splits the received stream into messages that
// the owner takes when it likes. The owner never waits for the network.
//
//   auto* client = new ulra::socket::tcp_client("192.168.1.20", 55501, ulra::socket::tcp_message_delimiter, "hub");
//   client->set_line_mode(false);
//   client->send("hello");
//   std::vector<std::string> messages;
//   client->take_messages(messages);
//   ...
//   ulra::socket::tcp_client_garbage_collector::instance()->add(client);  // deleted once its queue is out
//
// The thread waits on its socket and on a wake-up (a queued message, a new
// host or port, stop) instead of sleeping. Each pass: connect when not
// connected (a failed attempt costs the connect, its logged pause and a
// 100 ms wait that a wake-up cuts short), send the whole queue, receive what
// is waiting. Messages queued while the connection is down go out with the
// next pass that connects, and are discarded when that pass's attempt fails.
//
// Limits, enforced while reading and queueing: no read asks for more than
// what is left under `max_message_size` after the last delimiter (a peer
// that reaches it without a delimiter is dropped and the connection
// rebuilt); the received list holds at most `max_received_messages` and
// `max_received_bytes`, the send queue at most `max_send_messages` and
// `max_send_bytes` (oldest dropped, the newest always kept, reported once
// per 5 s with the count).
//
// Thread contract: the owner's threads call the public operations; the
// client's thread runs the passes. Lock order: state, then the socket's lock;
// the connect lock is held alone and briefly.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/singleton.h"
#include "ulra/socket/tcp_socket.h"
#include "ulra/threading/thread.h"
#include "ulra/timer.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {

class tcp_client : public ulra::threading::thread {
 public:
  static constexpr std::size_t default_max_message_size = 64u << 20;
  static constexpr std::size_t default_max_received_messages = 100000;
  static constexpr std::size_t default_max_received_bytes = 64u << 20;
  static constexpr std::size_t default_max_send_messages = 100000;
  static constexpr std::size_t default_max_send_bytes = 64u << 20;

  // Starts the thread at once; an empty host never connects until set.
  tcp_client(const std::string& host, int port, const std::string& delimiter, const std::string& name);
  ~tcp_client() override;

  void send(const std::string& message);
  // Swaps the received messages into `messages` (its old content is dropped).
  void take_messages(std::vector<std::string>& messages);
  std::vector<std::string> get_messages(bool take);
  // When connected: probes the connection with one keep-alive message if the
  // client speaks `tcp_message_delimiter`, else checks it without writing.
  bool is_connected();
  int pending_send_count() const;
  bool is_connecting() const;
  bool is_connected_flag() const;
  const std::string& get_name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  std::string get_remote_address();
  void set_host(const std::string& host, bool force);
  void set_port(int port, bool force);
  void set_line_mode(bool on);
  void set_socket_mode(std::uint8_t mode);
  void set_tcp_no_delay(bool on);
  void set_max_failed_attempts(int attempts);
  void set_log_connection_failures(bool on);
  void set_max_message_size(std::size_t bytes);
  void set_max_received_messages(std::size_t limit);
  void set_max_received_bytes(std::size_t bytes);
  void set_max_send_queue(std::size_t messages, std::size_t bytes);
  // Messages dropped from either queue by its limits.
  std::uint64_t get_dropped_messages() const;
  // Bytes of received messages not yet taken.
  std::size_t get_received_bytes() const;
  // Called on the client's thread when messages were received.
  void set_message_notify(std::function<void()> notify);
  // The pause of the socket after a logged connection failure (tests).
  void set_connect_failure_pause_ms(int ms);
  // Disables the socket's own log records (a client whose failures are
  // expected, such as the local converter's).
  void set_socket_logging_enabled(bool on) { client_socket_.set_logging_enabled(on); }

  // Clears the keep-running flag; with `wait`, waits for the thread's end.
  void stop(bool wait);
  // Stops, forgets host, queues and counters, and starts the thread again.
  void restart();
  bool is_finished() const;
  int get_failed_attempts() const;
  // How often the thread could not be started. A failed start is reported
  // once per 5 s and retried, at most once per second, by the owner's next
  // `send`, `take_messages` or `is_connected`.
  std::uint64_t get_thread_start_failures() const { return thread_start_failures_.load(); }

  // Test seam: the next `count` thread starts of every client in the
  // process fail as they do when the system runs out of threads.
  static void inject_thread_start_faults(int count);

 protected:
  void pre_execute() override;
  void execute(void* argument) override;

 private:
  using thread::stop;
  void update();
  void check_connection_lost();
  void split_messages(const std::string& chunk);
  void wake();
  // Starts the thread; on failure, arranges the retry.
  void launch();
  void retry_start_if_due();
  // Waits up to `ms` for the socket (when `on_socket`) or a wake-up.
  void wait(int ms, bool on_socket);

  mutable std::recursive_mutex connect_mutex_;
  mutable std::recursive_mutex state_mutex_;
  socket_client client_socket_;
  std::string host_;
  std::string delimiter_;
  std::string receive_buffer_;
  std::string name_;
  std::deque<std::string> messages_to_send_;
  std::size_t send_bytes_ = 0;
  std::deque<std::string> received_messages_;
  std::size_t received_bytes_ = 0;
  int port_;
  int num_failed_attempts_ = 0;
  int max_failed_attempts_ = -1;
  bool is_connecting_ = false;
  bool is_connected_ = false;
  bool log_connection_failures_ = true;
  bool line_mode_ = true;
  std::uint8_t socket_mode_ = 0;
  bool tcp_no_delay_ = false;
  bool is_running_ = false;
  bool is_finished_ = false;
  bool stop_requested_ = false;  // a stop that came before the thread set `is_running_`
  std::size_t max_message_size_ = default_max_message_size;
  std::size_t max_received_messages_ = default_max_received_messages;
  std::size_t max_received_bytes_ = default_max_received_bytes;
  std::size_t max_send_messages_ = default_max_send_messages;
  std::size_t max_send_bytes_ = default_max_send_bytes;
  std::uint64_t dropped_messages_ = 0;
  std::size_t dropped_received_since_report_ = 0;
  std::size_t dropped_sent_since_report_ = 0;
  timing::report_throttle receive_overflow_throttle_{5000};
  timing::report_throttle send_overflow_throttle_{5000};
  std::function<void()> message_notify_;
  int wake_fd_ = -1;
  std::mutex start_mutex_;  // serialises starts and their retries
  std::atomic<bool> start_pending_{false};
  std::atomic<std::int64_t> next_start_ms_{0};
  std::atomic<std::uint64_t> thread_start_failures_{0};
  timing::report_throttle start_throttle_{5000};
};

// Deletes clients handed to it once their queued messages are out (at most
// 500 ms of waiting each), one per 100 ms, in the order added.
class tcp_client_garbage_collector : public ulra::singleton<tcp_client_garbage_collector> {
 public:
  tcp_client_garbage_collector();
  ~tcp_client_garbage_collector();

  // Takes ownership; null is ignored.
  void add(tcp_client* client);
  std::size_t queued() const;

 private:
  void collect();

  mutable std::recursive_mutex mutex_;
  ulra::timer timer_{100};
  std::deque<tcp_client*> queue_;
};

}  // namespace ulra::socket
