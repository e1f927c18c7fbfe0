#pragma once
// The server side of one accepted TCP connection.
//
// A 1 ms timer sends what was queued and splits what arrived into framed
// messages; the server only queues packets, takes messages, probes and
// deletes. Both queues have a limit (oldest entries dropped and reported at
// most once per 5 s: for all peers when sending, per peer when receiving),
// and so has the text after the last delimiter: a peer that sends more than
// `max_message_size` bytes without a delimiter is reported and marked lost,
// so its server drops it.
//
// Thread contract: `send_packet`, `take_received`, the setters and the socket
// base's operations may be called from any thread; the timer thread runs the
// sending and receiving.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/socket/socket.h"
#include "ulra/timer.h"

namespace ulra::socket {

class peer_socket : public socket {
 public:
  using packet = std::shared_ptr<const std::string>;
  static constexpr std::size_t default_max_message_size = 64u << 20;

  // Takes over an accepted handle.
  explicit peer_socket(int accepted_handle);
  ~peer_socket() override;

  // Queues one framed packet; beyond `max_queued_messages` the oldest are
  // dropped (reported at most once per 5 s for all peers).
  void send_packet(packet p);
  void set_delimiter(const std::string& delimiter);
  void set_max_queued_messages(int limit);
  void set_max_message_size(std::size_t bytes);

  // Moves the received messages out (arrival order).
  std::vector<std::string> take_received();
  std::size_t send_queue_length() const;

 private:
  void on_timer();
  void process_packets_to_send_async();
  void process_received_bytes();

  mutable std::recursive_mutex send_mutex_;
  mutable std::recursive_mutex receive_mutex_;
  std::deque<packet> packets_to_send_;
  std::vector<std::string> received_messages_;
  int max_queued_messages_ = 1000;
  std::size_t max_message_size_ = default_max_message_size;
  std::string delimiter_ = tcp_message_delimiter;
  // Receive overflow reports; touched only by the timer thread.
  std::int64_t last_receive_overflow_log_ms_ = -1000000;
  std::size_t dropped_since_report_ = 0;
  timer timer_{1};
};

}  // namespace ulra::socket
