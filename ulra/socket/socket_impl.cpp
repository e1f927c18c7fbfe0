#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "ulra/monitoring/profiler_repository.h"
#include "ulra/report_hooks.h"
#include "ulra/socket/socket.h"
#include "ulra/timing/clock.h"

namespace ulra::socket {
namespace {

int g_library_users = 0;  // guarded by library_mutex()
thread_local int t_last_error = 0;

bool ends_connection(int code) {
  switch (code) {
    case 10032:
    case 10038:
    case 10045:
    case 10049:
    case 10050:
    case 10051:
    case 10052:
    case 10053:
    case 10054:
    case 10057:
    case 10058:
    case 10093:
      return true;
    default:
      return false;
  }
}

// Reports a failed receive from `address` on `owner`'s log: a host that is
// no longer sending is a warning, any other failure an error.
}  // namespace

int wsa_code(int e) {
  switch (e) {
    case 0:
      return 0;
    case EINTR:
      return wsa_eintr;
    case EACCES:
    case EPERM:
      return wsa_eacces;
    case EFAULT:
      return wsa_efault;
    case EINVAL:
      return wsa_einval;
    case EMFILE:
    case ENFILE:
      return wsa_emfile;
    case EPIPE:
      return wsa_epipe;
    case EAGAIN:
      return wsa_ewouldblock;
    case EINPROGRESS:
    case EALREADY:
      return wsa_einprogress;
    case ENOTSOCK:
    case EBADF:
      return wsa_enotsock;
    case EMSGSIZE:
      return wsa_emsgsize;
    case EOPNOTSUPP:
      return wsa_eopnotsupp;
    case EADDRINUSE:
      return wsa_eaddrinuse;
    case EADDRNOTAVAIL:
      return wsa_eaddrnotavail;
    case ENETDOWN:
      return wsa_enetdown;
    case ENETUNREACH:
      return wsa_enetunreach;
    case ENETRESET:
      return wsa_enetreset;
    case ECONNABORTED:
      return wsa_econnaborted;
    case ECONNRESET:
      return wsa_econnreset;
    case ENOBUFS:
    case ENOMEM:
      return wsa_enobufs;
    case EISCONN:
      return wsa_eisconn;
    case ENOTCONN:
      return wsa_enotconn;
    case ESHUTDOWN:
      return wsa_eshutdown;
    case ETIMEDOUT:
      return wsa_etimedout;
    case ECONNREFUSED:
      return wsa_econnrefused;
    case EHOSTUNREACH:
    case EHOSTDOWN:
      return wsa_ehostunreach;
    default:
      return e;
  }
}

// --- log_object --------------------------------------------------------------

void log_object::log(const std::string& text, int level) {
  std::lock_guard<std::recursive_mutex> lock(log_mutex_);
  if (!logging_enabled_) return;
  if (max_logs_per_second_ < 0) {
    report_hooks::log(level, get_log_module(), text);
    return;
  }
  const std::int64_t now = timing::get_time_ms();
  const int old_count = num_logs_++;
  if (old_count < max_logs_per_second_ || now - window_start_ms_ > 1000) {
    if (now - window_start_ms_ > 1000) {
      num_logs_ = 0;  // the record that opens a window is not counted
      window_start_ms_ = now;
    }
    report_hooks::log(level, get_log_module(), text);
  } else if (old_count == max_logs_per_second_) {
    report_hooks::log(log_level_error, get_log_module(), "TOO MANY LOGS...");
  }
}

// --- library and errors --------------------------------------------------------

std::recursive_mutex& socket::library_mutex() {
  static std::recursive_mutex* m = new std::recursive_mutex();  // usable from static destructors
  return *m;
}

bool socket::start() {
  std::lock_guard<std::recursive_mutex> lock(library_mutex());
  // The BSD socket layer needs no start-up; the count and the records stay
  // so that logs read as they always did.
  if (g_library_users == 0)
    report_hooks::log(log_level_info, "network.socket", "SOCKET::start() - WSAStartup() successful");
  ++g_library_users;
  return true;
}

void socket::end() {
  std::lock_guard<std::recursive_mutex> lock(library_mutex());
  if (g_library_users-- == 1)
    report_hooks::log(log_level_info, "network.socket", "SOCKET::end() - WSACleanup() successful");
}

int socket::get_library_users() {
  std::lock_guard<std::recursive_mutex> lock(library_mutex());
  return g_library_users;
}

std::string socket::get_error_name(int code) {
  switch (code) {
    case 10004:
      return "ULRA_SOCKET_ERROR_INTR";
    case 10013:
      return "ULRA_SOCKET_ERROR_ACCES";
    case 10014:
      return "ULRA_SOCKET_ERROR_FAULT";
    case 10022:
      return "ULRA_SOCKET_ERROR_INVAL";
    case 10024:
      return "ULRA_SOCKET_ERROR_MFILE";
    case 10032:
      return "ULRA_SOCKET_ERROR_PIPE";
    case 10035:
      return "ULRA_SOCKET_ERROR_WOULDBLOCK";
    case 10036:
      return "ULRA_SOCKET_ERROR_INPROGRESS";
    case 10038:
      return "ULRA_SOCKET_ERROR_NOTSOCK";
    case 10040:
      return "ULRA_SOCKET_ERROR_MSGSIZE";
    case 10045:
      return "ULRA_SOCKET_ERROR_OPNOTSUPP";
    case 10048:
      return "ULRA_SOCKET_ERROR_ADDRINUSE";
    case 10049:
      return "ULRA_SOCKET_ERROR_ADDRNOTAVAIL";
    case 10050:
      return "ULRA_SOCKET_ERROR_NETDOWN";
    case 10051:
      return "ULRA_SOCKET_ERROR_NETUNREACH";
    case 10052:
      return "ULRA_SOCKET_ERROR_NETRESET";
    case 10053:
      return "ULRA_SOCKET_ERROR_CONNABORTED";
    case 10054:
      return "ULRA_SOCKET_ERROR_CONNRESET";
    case 10055:
      return "ULRA_SOCKET_ERROR_NOBUFS";
    case 10056:
      return "ULRA_SOCKET_ERROR_ISCONN";
    case 10057:
      return "ULRA_SOCKET_ERROR_NOTCONN";
    case 10058:
      return "ULRA_SOCKET_ERROR_SHUTDOWN";
    case 10060:
      return "ULRA_SOCKET_ERROR_TIMEDOUT";
    case 10061:
      return "ULRA_SOCKET_ERROR_CONNREFUSED";
    case 10065:
      return "ULRA_SOCKET_ERROR_HOSTUNREACH";
    case 10093:
      return "ULRA_SOCKET_ERROR_NOTINITIALISED";
    default:
      std::cout << "Default error : " << code << std::endl;
      return "WSA_UNKNOWN_ERROR : " + std::to_string(code);
  }
}

int socket::get_last_error() {
  return t_last_error;
}
void socket::set_last_error(int code) {
  t_last_error = code;
}

int socket::take_errno() {
  t_last_error = wsa_code(errno);
  return t_last_error;
}

std::string socket::last_error_name() {
  std::lock_guard<std::recursive_mutex> lock(library_mutex());
  return get_error_name(t_last_error);
}

// --- socket ------------------------------------------------------------------

int socket::create_handle() const {
  if (kind_ == kind_udp) {
    const int h = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (h < 0) {
      take_errno();
      return invalid_handle;
    }
    const int on = 1;
    ::setsockopt(h, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    return h;
  }
  const int h = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (h < 0) take_errno();
  return h < 0 ? invalid_handle : h;
}

// Lock order: a socket's lock, then the library mutex (error names, start and
// end), never the other way round; construction and destruction register
// with the library outside the socket lock, where no other thread can reach
// the socket.
socket::socket(int kind) : kind_(kind) {
  start();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  buffer_ = std::make_unique<char[]>(buffer_size);
  socket_ = create_handle();
  connected_ = false;
}

socket::socket(adopt_handle, int handle) : socket_(handle), kind_(kind_tcp) {
  start();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  buffer_ = std::make_unique<char[]>(buffer_size);
  connected_ = set_in_address();
}

socket::~socket() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    close();
    buffer_.reset();
  }
  end();
}

void socket::reopen() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  close();
  socket_ = create_handle();
  peer_closed_ms_ = -1;
}

void socket::close() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (socket_ == 0 || socket_ == invalid_handle) {
    socket_ = invalid_handle;
    address_.clear();
    return;
  }
  if (connected_) {
    if (::shutdown(socket_, SHUT_RDWR) != 0) {
      const int code = take_errno();
      if (code != wsa_enotconn && code != wsa_econnreset)
        log("SOCKET::close() - shutdown() Failed.\nError : " + last_error_name(), log_level_warning);
    }
    connected_ = false;
  }
  if (::close(socket_) != 0) {
    take_errno();
    log("SOCKET::close() - closesocket() Failed.\nError : " + last_error_name(), log_level_error);
    return;
  }
  socket_ = invalid_handle;
  address_.clear();
}

bool socket::is_connected() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return connected_;
}

bool socket::is_lost() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return lost_;
}

void socket::mark_lost(int code) {
  if (!ends_connection(code)) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  lost_ = true;
}

void socket::clear_lost() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  lost_ = false;
}

bool socket::set_in_address() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    take_errno();
    log("SOCKET::set_in_address() - getpeername() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
        log_level_error);
    return false;
  }
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  address_ = text;
  return true;
}

void socket::set_socket_mode(int mode) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  int on = mode == 1 ? 1 : 0;
  if (::ioctl(socket_, FIONBIO, &on) != 0) {
    take_errno();
    log("SOCKET::set_socket_mode() - ioctlsocket() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
        log_level_error);
  }
  mode_ = mode;
}

int socket::get_socket_mode() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return mode_;
}

bool socket::enable_tcp_no_delay(bool on) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (on) std::cout << "TCP-no-delay is on" << std::endl;
  int value = on ? 1 : 0;
  if (::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0) {
    take_errno();
    log("SOCKET::enable_tcp_no_delay() - setsockopt() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
        log_level_error);
  }
  socklen_t length = sizeof value;
  if (::getsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &value, &length) != 0) {
    take_errno();
    log("SOCKET::enable_tcp_no_delay() - getsockopt() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
        log_level_error);
    value = on ? 1 : 0;
  }
  return value != 0;
}

namespace {

int get_int_option(int handle, int option, bool& ok) {
  int value = 0;
  socklen_t length = sizeof value;
  ok = ::getsockopt(handle, SOL_SOCKET, option, &value, &length) == 0;
  if (!ok) socket::take_errno();
  return ok ? value : -1;
}

}  // namespace

int socket::get_receive_buffer_size() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  bool ok = false;
  const int value = get_int_option(socket_, SO_RCVBUF, ok);
  if (!ok)
    log("SOCKET::get_receive_buffer_size() - getsockopt() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
        2);
  return value;
}

int socket::get_send_buffer_size() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  bool ok = false;
  const int value = get_int_option(socket_, SO_SNDBUF, ok);
  if (!ok)
    log("SOCKET::get_send_buffer_size() - getsockopt() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
        2);
  return value;
}

bool socket::set_receive_buffer_size(int size) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
    take_errno();
    log("SOCKET::set_receive_buffer_size() - setsockopt() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
        2);
    return false;
  }
  return true;
}

bool socket::set_send_buffer_size(int size) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (::setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0) {
    take_errno();
    log("SOCKET::set_send_buffer_size() - setsockopt() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
        2);
    return false;
  }
  return true;
}

namespace {

// One send call; a peer that went away gives EPIPE, never SIGPIPE.
int send_once(int handle, const char* data, int length) {
  const ssize_t n = ::send(handle, data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
  if (n < 0) socket::take_errno();
  return static_cast<int>(n);
}

}  // namespace

int socket::send_all(const char* data, int length) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (length <= buffer_size) return send_once(socket_, data, length);
  int sent = 0;
  while (sent < length) {
    const int n = send_once(socket_, data + sent, std::min(buffer_size, length - sent));
    if (n < 0) {
      if (get_last_error() == wsa_ewouldblock && mode_ == 1) continue;
      return n;
    }
    sent += n;
  }
  return sent;
}

int socket::send_bytes(const char* data, int length) {
  monitoring::profile_scope section("send_bytes", false);
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const int result = send_all(data, length);
  if (result < 0) {
    const int code = get_last_error();
    if (code != wsa_enotconn && !(code == wsa_ewouldblock && mode_ == 1)) {
      std::string name;
      {
        std::lock_guard<std::recursive_mutex> library(library_mutex());
        name = get_error_name(code);
      }
      log("SOCKET::send_bytes() - send() Failed.\nIP : " + address_ + "\nError : " + name, log_level_warning);
    }
    mark_lost(code);
  }
  return result;
}

int socket::send_line(std::string text) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  text += '\n';
  const int result = send_once(socket_, text.data(), static_cast<int>(text.size()));
  if (result < 0) {
    const int code = get_last_error();
    if (code != wsa_enotconn && !(code == wsa_ewouldblock && mode_ == 1))
      log("SOCKET::send_line() - send() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
          log_level_warning);
    mark_lost(code);
  }
  return result;
}

int socket::receive_bytes(std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (;;) {
    int ask = buffer_size;
    if (mode_ != 1) {
      int waiting = 0;
      if (::ioctl(socket_, FIONREAD, &waiting) != 0) {
        take_errno();
        log("SOCKET::receive_bytes() - ioctlsocket() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
            log_level_error);
        break;
      }
      if (waiting == 0) break;
      ask = std::min(waiting, buffer_size);
    }
    const ssize_t n = ::recv(socket_, buffer_.get(), static_cast<std::size_t>(ask), 0);
    if (n > 0) {
      text.append(buffer_.get(), static_cast<std::size_t>(n));
      connected_ = true;
      continue;
    }
    if (n == 0) {
      // The peer ended its side of the stream. Nothing is lost yet: what it
      // sent before is in `text`, and replies may still reach it.
      set_last_error(0);
      if (kind_ != kind_udp && peer_closed_ms_.load() < 0) peer_closed_ms_ = timing::get_time_ms();
      return 0;
    }
    const int code = take_errno();
    mark_lost(code);
    if (!(code == wsa_ewouldblock && mode_ == 1)) {
      if (connected_) report_receive_failure(code);
      reopen();
    }
    return static_cast<int>(n);
  }
  return static_cast<int>(text.size());
}

void socket::report_receive_failure(int code) {
  if (code == 10032 || code == wsa_enetunreach || code == wsa_enotconn)
    log("SOCKET::receive_bytes : host " + address_ + " is no longer sending\nError : " + last_error_name(),
        log_level_warning);
  else
    log("SOCKET::receive_bytes() - recv() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
        log_level_error);
}

int socket::receive_some(std::string& text, std::size_t max_bytes) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::size_t ask = std::min<std::size_t>(max_bytes, buffer_size);
  if (ask == 0) return 0;
  const ssize_t n = ::recv(socket_, buffer_.get(), ask, MSG_DONTWAIT);
  if (n > 0) {
    text.append(buffer_.get(), static_cast<std::size_t>(n));
    connected_ = true;
    return static_cast<int>(n);
  }
  if (n == 0) {
    set_last_error(0);
    if (kind_ != kind_udp && peer_closed_ms_.load() < 0) peer_closed_ms_ = timing::get_time_ms();
    return 0;
  }
  const int code = take_errno();
  if (code == wsa_ewouldblock || code == wsa_eintr) return -1;
  if (connected_) report_receive_failure(code);
  // Whatever the error, this connection delivers nothing more.
  lost_ = true;
  return -1;
}

bool socket::is_valid() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string probe = std::string(keep_alive_message) + tcp_message_delimiter;
  const int result = send_all(probe.data(), static_cast<int>(probe.size()));
  if (result >= 0) return true;
  const int code = get_last_error();
  if (code == wsa_ewouldblock) return true;
  if (code == wsa_enotconn && refusal_reported_) {
    // reported once already
  } else if (code == wsa_enotconn || code == 10032 || code == wsa_enetunreach) {
    log("SOCKET::is_valid() : no connection to : " + address_ + "\nError : " + last_error_name(), log_level_warning);
  } else {
    log("SOCKET::is_valid() - send_bytes() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
        log_level_error);
  }
  reopen();
  return false;
}

bool socket::is_valid_passive(std::int64_t now_ms, std::int64_t grace_ms) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (socket_ == invalid_handle) return false;
  const std::int64_t closed = peer_closed_ms_.load();
  if (closed >= 0 && now_ms - closed > grace_ms) return false;
  pollfd p{socket_, 0, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  return true;
}

std::string socket::get_address() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return address_;
}

void socket::set_address(const std::string& address) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  address_ = address;
}

int socket::get_handle() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return socket_;
}

}  // namespace ulra::socket
