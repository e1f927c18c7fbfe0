#pragma once
// A worker thread that listens on one TCP port, accepts every client as a
// peer socket, checks the clients once a period, drops the lost ones,
// gathers all their messages into one list and sends framed messages to all
// clients or to one address.
//
//   ulra::socket::tcp_server server(55506);
//   server.send_to_all("hello");
//   for (auto& m : server.take_messages()) handle(m);
//
// Client checks: a server that speaks the systems' own framing
// (`tcp_message_delimiter`, the default) probes each client with the
// keep-alive message. A server given another delimiter (newline-delimited
// show-control text, a stream protocol of its own) never writes the probe
// into its clients' streams; it drops a client once the client's end of the
// stream has been seen for a whole check period, or the connection reports
// an error.
//
// Limits: each client's queues hold at most `max_queued_messages` (1000 by
// default); a client that sends more than `max_message_size` bytes without a
// delimiter is dropped; the gathered list holds at most
// `max_gathered_messages` (oldest dropped, reported once per 5 s).
//
// Thread contract: the owner's threads call the public operations; the
// server's own thread accepts, checks and gathers; each client's timer thread
// does its sending and receiving. Owners never wait for the network.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/socket/peer_socket.h"
#include "ulra/socket/tcp_socket.h"
#include "ulra/threading/thread.h"

namespace ulra::socket {

class tcp_server : public ulra::threading::thread {
 public:
  static constexpr std::size_t default_max_gathered_messages = 100000;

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

  void set_delimiter(const std::string& delimiter);
  void set_max_queued_messages(int limit);
  void set_check_period(std::int64_t ms);
  void set_tcp_no_delay(bool on);
  void set_max_message_size(std::size_t bytes);
  void set_max_gathered_messages(std::size_t limit);

  // The port listened on: the one given, or the system's choice for 0.
  int get_port() const;
  // Whether clients are probed with the keep-alive message.
  bool probes_clients() const;

 protected:
  void pre_execute() override {}
  void execute(void* argument) override;

 private:
  void accept_new_client();
  std::size_t remove_client(std::size_t position);
  void close_all_connections();
  void collect_messages();
  void update_client_addresses();
  void check_clients(std::int64_t now);

  std::int64_t last_check_ms_ = 0;
  std::int64_t check_period_ms_ = 1000;
  int port_;
  int max_queued_messages_ = 1000;
  bool is_running_ = false;
  bool stop_requested_ = false;
  bool tcp_no_delay_ = false;
  std::size_t max_message_size_ = peer_socket::default_max_message_size;
  std::size_t max_gathered_messages_ = default_max_gathered_messages;
  std::string delimiter_ = tcp_message_delimiter;
  std::shared_ptr<socket_server> server_socket_;
  std::vector<peer_socket*> clients_;
  std::vector<std::string> client_addresses_;
  std::deque<std::string> messages_;
  std::int64_t last_overflow_log_ms_ = -1000000;
  mutable std::recursive_mutex clients_mutex_;
  mutable std::recursive_mutex messages_mutex_;
  mutable std::recursive_mutex addresses_mutex_;
};

}  // namespace ulra::socket
