#pragma once
// The datagram endpoint of the program.
//
//   ulra::socket::socket_udp udp(1);             // non-blocking
//   udp.send_text("hello", 55504, "127.0.0.1");
//   std::string datagram;
//   while (udp.receive(datagram, 55504) > 0) handle(datagram);
//
// `receive` binds on demand and rebinds only when the port or local address
// changes (or the last bind failed); binding again to another pair reopens the handle, which drops the
// multicast options, memberships, buffer sizes and blocking mode set before
// (address reuse alone is re-applied). Owners set the receive buffer size and
// the multicast interface before the first bind.
//
// Results of the receives: > 0 a datagram; 0 nothing usable this time (an
// empty datagram, which is ignored, or one longer than the buffer, which is
// dropped and logged, or a logged error such as a failed bind); -1 would-block, connection reset or,
// for `receive_into`, a receive stopped by `interrupt_receive`. A receiver
// loop ends on its own stop flag, never on a 0.
//
// Thread contract: every operation takes the socket lock, so a blocking
// `receive` keeps other users of the socket waiting; a thread that blocks in
// receiving uses `receive_into`, which holds the lock only around the handle
// and the sender, and is woken by `interrupt_receive` from another thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ulra/socket/socket.h"

namespace ulra::socket {

class socket_udp : public socket {
 public:
  // The largest UDP payload over IPv4.
  static constexpr int max_datagram_size = 65507;

  // mode 1: non-blocking (applied by `set_socket_mode` and by every
  // `receive`, not here).
  explicit socket_udp(int mode = 0);
  ~socket_udp() override;

  std::string get_log_module() const override { return "network.socket.udp"; }
  void reopen() override;

  void set_socket_mode(int mode);
  void set_socket_shared(bool shared);
  // Whether the socket is bound there now. A failed bind is not remembered,
  // so the next `bind` or `receive` with the same pair tries again; its
  // report is throttled with the receive errors (once per 5 s per process).
  bool bind(int port, const std::string& local_address);

  // `address` exists for old callers and must be empty. `size` <= 0: the
  // largest datagram.
  int receive(std::string& out, int port, const std::string& address = std::string(), int size = -1,
              const std::string& local_address = std::string());
  // One raw receive into the caller's buffer, without bind, mode change or
  // logging.
  int receive_into(char* buffer, int size);
  // Wakes a thread blocked in `receive_into` on this socket (and makes every
  // later one return -1 at once) until the socket is reopened.
  void interrupt_receive();

  std::string get_sender_address() const;
  int get_sender_port() const;
  int get_max_msg_size();

  int send(const char* data, int length, int port, std::string host);
  int send_text(const std::string& text, int port, const std::string& host);

  int set_multicast_interface(const std::string& address);
  int set_multicast_ttl(int ttl);
  int set_udp_receive_buffer_size(int size);
  int join_multicast_group(const std::string& group, const std::string& interface_address);
  int leave_multicast_group(const std::string& group, const std::string& interface_address);

  // Linux delivers no broadcasts to a socket bound to a unicast address. With
  // this switch on, a bind to a local address binds to all addresses instead
  // and the receives keep only datagrams that arrived on the interface that
  // holds the local address. Set before the bind.
  void set_interface_filter(bool on);

  int get_bound_port() const;
  std::string get_bound_address() const;

  // Forgets the process-wide times of the throttled records (tests).
  static void reset_log_throttles();

 private:
  // Receives one datagram into `buffer`; handles the interface filter and
  // oversize detection. Returns the byte count, or -1 with the last error
  // set (wsa_emsgsize for a datagram longer than `size`).
  int receive_datagram(int handle, char* buffer, int size);

  int udp_mode_;
  std::uint32_t sender_ip_ = 0;  // host order
  std::uint16_t sender_port_ = 0;
  int bound_port_ = -1;
  bool shared_ = false;
  std::string bound_address_;
  std::unique_ptr<char[]> receive_buffer_;
  int receive_buffer_size_ = 0;
  bool interface_filter_ = false;
  std::atomic<int> filter_interface_index_{0};  // 0: no filtering
  std::atomic<bool> interrupted_{false};
};

}  // namespace ulra::socket
