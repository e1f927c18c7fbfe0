#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ulra/report_hooks.h"
#include "ulra/socket/host_info.h"
#include "ulra/socket/tcp_socket.h"
#include "ulra/timing/clock.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {
namespace {

timing::report_throttle g_server_create_failure_throttle(1000);

}  // namespace

bool socket_client::connect(const std::string& host, int port, bool verbose) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  reopen();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (host.find('.') != std::string::npos) {
    address_ = host;
    in_addr a{};
    if (::inet_aton(host.c_str(), &a) == 0) {
      // A dotted name is never looked up; inet_addr's all-ones answer would
      // aim the connect at the broadcast address, so it fails here instead.
      set_last_error(wsa_eaddrnotavail);
      log("connecting to " + host + ":[" + std::to_string(port) + "] " + last_error_name(), log_level_error);
      std::this_thread::sleep_for(std::chrono::milliseconds(failure_pause_ms_.load()));
      set_last_error(wsa_eaddrnotavail);
      return false;
    }
    address.sin_addr = a;
  } else {
    host_info info;
    info.resolve(host);
    if (info.ip() == "-1") {
      set_last_error(wsa_host_not_found);
      log("gethostbyname failed : " + last_error_name(), log_level_error);
      return false;
    }
    address.sin_addr.s_addr = ::inet_addr(info.ip().c_str());
    address_ = info.ip();
    if (verbose) log("Socket_Client_V3 - remote host-name : " + host + " IP : " + address_, log_level_debug);
  }
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    refusal_reported_ = false;
    connected_ = true;
    peer_closed_ms_ = -1;
    if (verbose) log("connected to '" + host + "' " + address_ + ":" + std::to_string(port) + "]", log_level_debug);
    return true;
  }
  const int code = take_errno();
  const std::string line = "connecting to " + host + ":[" + std::to_string(port) + "] " + last_error_name();
  if (code == wsa_econnrefused || code == wsa_ehostunreach) {
    if (refusal_reported_) return false;
    refusal_reported_ = true;
  }
  log(line, log_level_error);
  std::this_thread::sleep_for(std::chrono::milliseconds(failure_pause_ms_.load()));
  set_last_error(code);
  return false;
}

socket_server::socket_server(int port, int backlog, int mode) : socket(kind_tcp) {
  report_hooks::log(log_level_info, "", "Creating server socket on port : " + std::to_string(port));
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  close();  // the base made a handle; the listening one is made here
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  socket_ = create_handle();
  if (socket_ == invalid_handle) {
    if (g_server_create_failure_throttle.due())
      log("failed to create server socket on port : " + std::to_string(port) + " with error : " + last_error_name() +
              timing::repeat_note,
          log_level_warning);
    return;
  }
  const int on = 1;
  ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (mode == 1) {
    int nb = 1;
    ::ioctl(socket_, FIONBIO, &nb);
    mode_ = 1;
  }
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    take_errno();
    log("failed to bind to port : " + std::to_string(port) + " with error : " + last_error_name(), log_level_warning);
    ::close(socket_);
    socket_ = invalid_handle;
    return;
  }
  if (::listen(socket_, backlog) != 0) {
    take_errno();
    log("failed to listen on port : " + std::to_string(port) + " with error : " + last_error_name(), log_level_warning);
    ::close(socket_);
    socket_ = invalid_handle;
  }
}

int socket_server::accept_handle() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (socket_ == invalid_handle) return -1;
  const int h = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
  if (h < 0) take_errno();
  return h;
}

int socket_server::get_local_port() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (socket_ == invalid_handle) return -1;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  return ntohs(address.sin_port);
}

}  // namespace ulra::socket
