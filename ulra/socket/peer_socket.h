#pragma once
// The server side of one accepted TCP connection.
//
// A peer socket owns no thread: the thread that serves it (its TCP server's,
// or a test's) calls `receive` when the connection is readable, `flush` when
// it is writable or packets were queued, and `probe` for the periodic check.
// The server only queues packets, takes messages, probes and deletes.
//
// Limits, all enforced before memory is used:
// - the bytes after the last delimiter may not pass `max_message_size`: a
//   read never asks for more than what is left under it (plus one
//   delimiter), and a peer that reaches it without a delimiter is reported
//   and marked lost, so its server drops it;
// - the send queue holds at most `max_queued_messages` packets and
//   `max_queued_bytes` bytes (the newest packet is always kept); beyond that
//   the oldest are dropped, reported at most once per 5 s for all peers;
// - the received list holds at most `max_queued_messages` messages (oldest
//   dropped, reported at most once per 5 s per peer with the count).
// A packet is never cut: one that cannot go out within 1000 ms of its first
// try ends the connection (sending the rest later, or the next packet,
// would corrupt the peer's stream).
//
// Thread contract: `send_packet`, `take_received`, the setters and the
// queries may be called from any thread; `receive`, `flush` and `probe` by
// the serving thread only. Lock order: send lock, then the socket's lock;
// socket's lock, then receive lock. `send_packet` tries to send at once on
// the caller's thread (never blocking: the socket is non-blocking and the
// send lock is held only for the queue and one non-blocking send) and calls
// the wake function when bytes are left for the serving thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/socket/socket.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {

// Whether the bytes past `limit` in `bytes` can still be the start of the
// delimiter, so a message of exactly `limit` bytes whose delimiter arrives in
// two pieces is not taken for an oversize one.
bool ends_in_delimiter_prefix(const std::string& bytes, std::size_t limit, const std::string& delimiter);

class peer_socket : public socket {
 public:
  using packet = std::shared_ptr<const std::string>;
  static constexpr std::size_t default_max_message_size = 64u << 20;
  static constexpr std::size_t default_max_queued_bytes = 64u << 20;
  // The largest single read: the serving thread goes round all its peers
  // between two reads of one.
  static constexpr std::size_t read_piece = 64u << 10;
  // How long a packet may take to go out from its first try.
  static constexpr std::int64_t send_timeout_ms = 1000;

  // Takes over an accepted handle and makes it non-blocking.
  explicit peer_socket(int accepted_handle);
  ~peer_socket() override;

  // Queues one framed packet and sends what it can at once.
  void send_packet(packet p);
  void set_delimiter(const std::string& delimiter);
  void set_max_queued_messages(int limit);
  void set_max_queued_bytes(std::size_t bytes);
  void set_max_message_size(std::size_t bytes);
  // Called (from any thread, with no peer lock held) when bytes were queued
  // that only the serving thread can send.
  void set_wake(std::function<void()> wake);

  // Moves the received messages out (arrival order).
  std::vector<std::string> take_received();
  std::size_t send_queue_length() const;
  // Bytes waiting to be sent, including the unsent rest of a packet.
  std::size_t send_queue_bytes() const;

  // --- the serving thread ------------------------------------------------------
  // Reads at most `max_bytes` (never more than what is left under the
  // message size limit) and splits it into messages. Returns the bytes
  // read; 0 also when nothing was waiting or the peer ended its stream
  // (`is_peer_closed`). Marks the peer lost on errors and oversize.
  std::size_t receive(std::size_t max_bytes, std::int64_t now_ms);
  // Sends queued packets until the socket would block. Returns whether
  // bytes are left (the caller waits for the socket to become writable).
  bool flush(std::int64_t now_ms);
  // The periodic check: queues the keep-alive probe unless packets are
  // pending anyway (a probe between the pieces of a packet would corrupt the
  // stream). Returns false when the peer is lost.
  bool probe(std::int64_t now_ms);
  // Whether bytes are waiting to be sent.
  bool wants_write() const;
  // The time by which the packet in flight must be out; -1 when none.
  std::int64_t send_deadline_ms() const;
  // Bytes after the last delimiter, and when the first of them arrived (-1
  // when there are none).
  std::size_t incomplete_size() const;
  std::int64_t incomplete_since_ms() const;
  // What `receive` may still read before the message size limit.
  std::size_t read_allowance() const;

 private:
  void split(std::size_t old_size, std::int64_t now_ms);
  void limit_send_queue();

  mutable std::recursive_mutex send_mutex_;
  mutable std::recursive_mutex receive_mutex_;
  std::deque<packet> packets_to_send_;  // under send_mutex_
  std::size_t queued_bytes_ = 0;        // of packets_to_send_
  packet in_flight_;                    // partly sent, never dropped
  std::size_t in_flight_offset_ = 0;
  std::int64_t in_flight_since_ms_ = -1;
  std::atomic<int> max_queued_messages_{1000};  // read under the socket lock too
  std::size_t max_queued_bytes_ = default_max_queued_bytes;
  std::function<void()> wake_;  // under send_mutex_

  std::vector<std::string> received_messages_;               // under receive_mutex_
  std::size_t max_message_size_ = default_max_message_size;  // under the socket lock
  std::string delimiter_ = tcp_message_delimiter;            // under the socket lock
  std::int64_t incomplete_since_ms_ = -1;                    // under the socket lock
  // Receive overflow reports; touched only by the serving thread.
  timing::report_throttle receive_overflow_throttle_{5000};
  std::size_t dropped_since_report_ = 0;
};

}  // namespace ulra::socket
