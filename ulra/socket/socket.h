#pragma once
// The socket base of every TCP and UDP endpoint.
//
// - `socket::start` / `socket::end` count the users of the socket library
//   (a no-op on this platform apart from the count and its log records).
// - Errors are reported with the Winsock codes and names ("ULRA_SOCKET_ERROR_"
//   + name) that logs, support notes and peers have always used: every failing
//   call maps its errno to that code (`wsa_code`) and stores it as the
//   thread's last socket error (`get_last_error`).
// - `log_object` gives each networking object its log module and an optional
//   cap of records per second.
// - `socket` wraps one handle with its recursive lock, kind, remote address
//   text and connection flags.
//
// Thread contract: any thread may use a socket; every operation takes the
// socket's recursive lock. The process-wide library mutex is taken by
// construction and destruction before the socket lock and, inside
// operations, around each error-name lookup.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ulra/noncopyable.h"

namespace ulra::socket {

// Winsock codes used by this layer.
enum wsa_error : int {
  wsa_eintr = 10004,
  wsa_eacces = 10013,
  wsa_efault = 10014,
  wsa_einval = 10022,
  wsa_emfile = 10024,
  wsa_epipe = 10032,
  wsa_ewouldblock = 10035,
  wsa_einprogress = 10036,
  wsa_enotsock = 10038,
  wsa_emsgsize = 10040,
  wsa_eopnotsupp = 10045,
  wsa_eaddrinuse = 10048,
  wsa_eaddrnotavail = 10049,
  wsa_enetdown = 10050,
  wsa_enetunreach = 10051,
  wsa_enetreset = 10052,
  wsa_econnaborted = 10053,
  wsa_econnreset = 10054,
  wsa_enobufs = 10055,
  wsa_eisconn = 10056,
  wsa_enotconn = 10057,
  wsa_eshutdown = 10058,
  wsa_etimedout = 10060,
  wsa_econnrefused = 10061,
  wsa_ehostunreach = 10065,
  wsa_notinitialised = 10093,
  wsa_host_not_found = 11001,
};

// The framing of text messages on TCP connections: every message is followed
// by this text (41 characters). Identical on every system that talks to
// another; never change it.
inline constexpr const char* tcp_message_delimiter = "ULRA_D8F3A2C1_5B7E_4F09_9C3D_21E6A4B8F07D";
// The keep-alive probe: "?" + tcp_message_delimiter. Receivers that split on
// the delimiter drop a message that is exactly "?".
inline constexpr const char* keep_alive_message = "?";

// The Winsock code for an errno value (0 for 0; unknown values unchanged).
int wsa_code(int errno_value);

class log_object {
 public:
  log_object() = default;
  virtual ~log_object() = default;
  virtual std::string get_log_module() const = 0;

  // Files one record under `get_log_module()`, unless logging is disabled or
  // the per-second cap is used up (the first refused record of a window is
  // replaced by one "TOO MANY LOGS..." record).
  void log(const std::string& text, int level);

  void set_max_logs_per_second(int max_logs) {
    std::lock_guard<std::recursive_mutex> lock(log_mutex_);
    max_logs_per_second_ = max_logs;
  }
  void set_logging_enabled(bool enabled) {
    std::lock_guard<std::recursive_mutex> lock(log_mutex_);
    logging_enabled_ = enabled;
  }

 private:
  std::recursive_mutex log_mutex_;
  int max_logs_per_second_ = -1;
  int num_logs_ = 0;
  std::int64_t window_start_ms_ = 0;
  bool logging_enabled_ = true;
};

class socket : public log_object, public ulra::noncopyable {
 public:
  static constexpr int kind_tcp = 0;
  static constexpr int kind_udp = 1;
  static constexpr int buffer_size = 7168;  // piece size of sends and receives
  static constexpr int invalid_handle = -1;

  explicit socket(int kind);
  ~socket() override;

  std::string get_log_module() const override { return "network.socket"; }
  // Closes the handle and creates a fresh one of the socket's kind.
  virtual void reopen();

  // Shuts the connection down (when connected) and closes the handle.
  void close();

  bool is_connected() const;
  bool is_lost() const;
  // Sets the lost flag when `code` is one of the codes that end a
  // connection; any other code changes nothing.
  void mark_lost(int code);
  // Clears the lost flag (the owner's decision, after reconnecting).
  void clear_lost();

  // Reads the peer address of the connected handle into the address text.
  bool set_in_address();
  // 1: non-blocking; anything else: blocking.
  void set_socket_mode(int mode);
  int get_socket_mode() const;
  bool enable_tcp_no_delay(bool on);
  // -1 when the option cannot be read.
  int get_receive_buffer_size();
  int get_send_buffer_size();
  bool set_receive_buffer_size(int size);
  bool set_send_buffer_size(int size);

  // Sends everything, in pieces of at most 7168 bytes when longer; a
  // would-block piece in non-blocking mode is retried at once. Returns the
  // total or the first negative result. Logs nothing.
  int send_all(const char* data, int length);
  // `send_all` with a log record and loss marking on failure.
  int send_bytes(const char* data, int length);
  // The text and a newline in one send call.
  int send_line(std::string text);
  // Appends everything waiting to `text`. Returns the text's length when the
  // blocking socket has nothing more waiting, else the last receive's result
  // (0: the peer closed its side, see `is_peer_closed`; negative: error or,
  // in non-blocking mode, nothing more waiting).
  int receive_bytes(std::string& text);
  // One receive of at most `max_bytes` that never waits, appended to `text`.
  // Returns the count; 0 when the peer ended its stream (see
  // `is_peer_closed`); negative when nothing is waiting (would-block) or on
  // an error, which is logged and marks the connection lost.
  int receive_some(std::string& text, std::size_t max_bytes);
  // Probes a TCP connection by sending the keep-alive message. Only for
  // connections whose peer splits on `tcp_message_delimiter`.
  bool is_valid();
  // Checks a connection without writing to it: false once the peer's end of
  // the stream was seen more than `grace_ms` ago, or when the handle reports
  // an error or hang-up. For peers that speak another framing, where the
  // keep-alive message would corrupt their stream.
  bool is_valid_passive(std::int64_t now_ms, std::int64_t grace_ms);
  // Whether a receive has seen the peer's end of the stream, and when (-1:
  // not seen).
  bool is_peer_closed() const { return peer_closed_ms_.load() >= 0; }
  std::int64_t peer_closed_ms() const { return peer_closed_ms_.load(); }

  std::string get_address() const;
  void set_address(const std::string& address);
  int get_handle() const;
  int get_kind() const { return kind_; }
  std::recursive_mutex& get_mutex() const { return mutex_; }

  // --- Library and errors ---------------------------------------------------
  static bool start();
  static void end();
  static int get_library_users();
  // "ULRA_SOCKET_ERROR_<name>", or "WSA_UNKNOWN_ERROR : <code>" (which also
  // writes "Default error : <code>" to standard output).
  static std::string get_error_name(int code);
  // The calling thread's last socket error (a Winsock code), as set by the
  // last failing call of this layer.
  static int get_last_error();
  static void set_last_error(int code);
  // Stores wsa_code(errno) as the last error and returns it.
  static int take_errno();
  // The name of the thread's last socket error, looked up under the library
  // mutex.
  static std::string last_error_name();
  static std::recursive_mutex& library_mutex();

 protected:
  // Wraps an accepted handle (peer sockets): no new handle, blocking, TCP.
  struct adopt_handle {};
  socket(adopt_handle, int handle);
  // Creates a handle of the socket's kind (UDP: with SO_BROADCAST).
  int create_handle() const;
  // Reports a failed receive: a peer that stopped sending as a warning,
  // anything else as an error.
  void report_receive_failure(int code);

  mutable std::recursive_mutex mutex_;
  int socket_ = invalid_handle;
  std::unique_ptr<char[]> buffer_;
  std::string address_;
  std::string carry_;
  int kind_;
  int mode_ = 0;
  bool connected_ = false;
  bool lost_ = false;
  bool refusal_reported_ = false;
  std::atomic<std::int64_t> peer_closed_ms_{-1};
};

}  // namespace ulra::socket
