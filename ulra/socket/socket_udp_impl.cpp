#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/socket/host_info.h"
#include "ulra/socket/socket_udp.h"
#include "ulra/timing/clock.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {
namespace {

// Shared by every UDP socket of the process: owners poll every frame, so a
// fault repeats at that rate.
timing::report_throttle g_receive_error_throttle(5000);
timing::report_throttle g_unreachable_throttle(10000);
std::atomic<bool> g_address_parameter_reported{false};

// inet_addr's reading of a dotted text, with validity kept apart from the
// value (inet_addr cannot tell "255.255.255.255" from a failure).
bool parse_address(const std::string& text, in_addr_t& value) {
  in_addr a{};
  if (::inet_aton(text.c_str(), &a) == 0) {
    value = INADDR_NONE;
    return false;
  }
  value = a.s_addr;
  return true;
}

std::string dotted(std::uint32_t host_order) {
  in_addr a{};
  a.s_addr = htonl(host_order);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

int interface_index_of(in_addr_t address) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return 0;
  int index = 0;
  for (ifaddrs* i = list; i && index == 0; i = i->ifa_next) {
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET &&
        reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == address)
      index = static_cast<int>(::if_nametoindex(i->ifa_name));
  }
  ::freeifaddrs(list);
  return index;
}

}  // namespace

socket_udp::socket_udp(int mode) : socket(kind_udp), udp_mode_(mode) {}

socket_udp::~socket_udp() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  receive_buffer_.reset();
}

void socket_udp::reopen() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  socket::reopen();
  interrupted_ = false;
  if (shared_) set_socket_shared(true);
  bound_port_ = -1;
  bound_address_.clear();
  filter_interface_index_ = 0;
}

void socket_udp::set_socket_mode(int mode) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  udp_mode_ = mode;
  mode_ = mode;
  int on = mode == 1 ? 1 : 0;
  if (::ioctl(socket_, FIONBIO, &on) != 0) {
    take_errno();
    log("SOCKET::socket_udp::set_socket_mode() - ioctlsocket() Failed.\nError: " + last_error_name(), log_level_error);
  }
}

void socket_udp::set_socket_shared(bool shared) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  shared_ = shared;
  const int on = shared ? 1 : 0;
  if (::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    take_errno();
    log("SOCKET::socket_udp::set_socket_shared() - setsockopt() Failed, Error: " + last_error_name(), log_level_error);
  }
}

void socket_udp::set_interface_filter(bool on) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  interface_filter_ = on;
}

bool socket_udp::bind(int port, const std::string& local_address) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  in_addr_t value = INADDR_ANY;
  if (!local_address.empty()) {
    parse_address(local_address, value);
    if (value == INADDR_NONE)
      log("SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_NONE.\nIP : " + local_address + ":" +
              std::to_string(port),
          2);
    else if (value == 0)
      log("SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_ANY.\nIP : " + local_address + ":" +
              std::to_string(port),
          2);
  }
  if (port == bound_port_ && local_address == bound_address_) return true;
  if (bound_port_ != -1) reopen();
  bound_port_ = port;
  bound_address_ = local_address;
  filter_interface_index_ = 0;
  if (interface_filter_ && value != INADDR_ANY && value != INADDR_NONE) {
    filter_interface_index_ = interface_index_of(value);
    if (filter_interface_index_ > 0) {
      const int on = 1;
      ::setsockopt(socket_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
      value = INADDR_ANY;
    }
  }
  address.sin_addr.s_addr = value;
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Not remembered: the next `receive` tries again (the port may be freed,
    // the address may come up). Owners poll every frame, so the report shares
    // the receive errors' throttle.
    take_errno();
    bound_port_ = -1;
    bound_address_.clear();
    filter_interface_index_ = 0;
    if (g_receive_error_throttle.due())
      log("SOCKET_UDP_V3::bind() : bind() Failed.\nIP : " + local_address + ":" + std::to_string(port) +
              "\nError: " + last_error_name() + timing::repeat_note,
          log_level_error);
    return false;
  }
  return true;
}

int socket_udp::receive_datagram(int handle, char* buffer, int size) {
  for (;;) {
    sockaddr_in from{};
    iovec io{buffer, static_cast<std::size_t>(size)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_TRUNC: the result is the datagram's real length, so an oversize
    // datagram is recognised instead of silently cut.
    const ssize_t n = ::recvmsg(handle, &message, MSG_TRUNC);
    if (n < 0) {
      take_errno();
      return -1;
    }
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      sender_ip_ = ntohl(from.sin_addr.s_addr);
      sender_port_ = ntohs(from.sin_port);
    }
    const int filter = filter_interface_index_;
    if (filter > 0) {
      int arrived_on = 0;
      for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
          arrived_on = reinterpret_cast<in_pktinfo*>(CMSG_DATA(c))->ipi_ifindex;
      if (arrived_on != 0 && arrived_on != filter) continue;  // another interface's datagram
    }
    if ((message.msg_flags & MSG_TRUNC) || n > size) {
      set_last_error(wsa_emsgsize);
      return -1;
    }
    return static_cast<int>(n);
  }
}

int socket_udp::receive(std::string& out, int port, const std::string& address, int size,
                        const std::string& local_address) {
  if (!address.empty() && !g_address_parameter_reported.exchange(true)) {
    ULRA_ASSERT_MSG(address.empty(),
                    "The third parameter 'address'         of the receive method should not be use. If you want to "
                    "receive on a specific interface,         use the fifth parameter 'local_address' instead");
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Unbound, a blocking receive would wait for ever and a non-blocking one
  // would hide the failure as would-block.
  if (!bind(port, local_address)) return 0;
  int on = udp_mode_ == 1 ? 1 : 0;
  if (::ioctl(socket_, FIONBIO, &on) != 0) return 0;
  mode_ = udp_mode_;
  if (size <= 0) size = get_max_msg_size();
  if (size != receive_buffer_size_) {
    receive_buffer_.reset(size > 0 ? new char[static_cast<std::size_t>(size)] : nullptr);
    receive_buffer_size_ = size;
  }
  if (!receive_buffer_) return 0;
  for (;;) {
    const int n = receive_datagram(socket_, receive_buffer_.get(), size);
    if (n > 0) {
      out.assign(receive_buffer_.get(), static_cast<std::size_t>(n));
      return n;
    }
    if (n == 0) {
      // An empty datagram carries nothing: skip it. A non-blocking socket
      // then reports would-block, a blocking one waits for the next.
      continue;
    }
    const int code = get_last_error();
    mark_lost(code);
    if (code == wsa_ewouldblock || code == wsa_econnreset) return -1;
    const std::string text = "socket_udp::receive from : " + dotted(sender_ip_) + " on port [" + std::to_string(port) +
                             "] failed with error : " + last_error_name() +
                             "\nlocal address : " + (local_address.empty() ? "was empty" : local_address);
    if (g_receive_error_throttle.due()) log_error << text << timing::repeat_note;
    return 0;
  }
}

int socket_udp::receive_into(char* buffer, int size) {
  int handle;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    handle = socket_;
  }
  if (interrupted_) {
    set_last_error(wsa_eshutdown);
    return -1;
  }
  const int n = receive_datagram(handle, buffer, size);
  if (interrupted_) {
    set_last_error(wsa_eshutdown);
    return -1;
  }
  if (n < 0 && get_last_error() == wsa_emsgsize) return 0;  // oversize: dropped, the receiver goes on
  return n;
}

void socket_udp::interrupt_receive() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  interrupted_ = true;
  // close() would not wake a thread blocked in recvmsg; shutdown does (it
  // reports ENOTCONN on an unconnected datagram socket, but wakes it anyway).
  ::shutdown(socket_, SHUT_RDWR);
}

std::string socket_udp::get_sender_address() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return dotted(sender_ip_);
}

int socket_udp::get_sender_port() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return sender_port_;
}

int socket_udp::get_max_msg_size() {
  // Linux has no SO_MAX_MSG_SIZE; the limit of a UDP payload over IPv4 is
  // fixed.
  return max_datagram_size;
}

int socket_udp::send(const char* data, int length, int port, std::string host) {
  if (host.empty()) return 0;
  if (host.find('.') == std::string::npos) {
    host_info info;
    info.resolve(host);
    host = info.ip();
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  in_addr_t value = INADDR_NONE;
  if (!parse_address(host, value)) {
    // The text is no address (an unresolved name gives "-1"): sending to the
    // all-ones value inet_addr returns would broadcast on the local network.
    log("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_NONE.\nIP : " + host + ":" + std::to_string(port),
        2);
    set_last_error(wsa_host_not_found);
    return 0;
  }
  if (value == 0)
    log("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_ANY.\nIP : " + host + ":" + std::to_string(port),
        2);
  address.sin_addr.s_addr = value;
  const ssize_t n = ::sendto(socket_, data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (n >= 0) return static_cast<int>(n);
  const int code = take_errno();
  mark_lost(code);
  if (code == wsa_ewouldblock) return -1;
  const std::string text = "SOCKET_UDP_V3::send() : sendto() Failed.\nIP :  " + host + ":" + std::to_string(port) +
                           "\nError: " + last_error_name();
  if (code == wsa_enetunreach || code == wsa_ehostunreach) {
    if (g_unreachable_throttle.due()) log_error << text << timing::repeat_note;
  } else {
    log(text, log_level_error);
  }
  return 0;
}

int socket_udp::send_text(const std::string& text, int port, const std::string& host) {
  return send(text.data(), static_cast<int>(text.size()), port, host);
}

int socket_udp::set_multicast_interface(const std::string& address) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  in_addr a{};
  if (!address.empty()) parse_address(address, a.s_addr);
  const int r = ::setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a);
  if (r != 0) take_errno();
  return r;
}

int socket_udp::set_multicast_ttl(int ttl) {
  const unsigned char value = static_cast<unsigned char>(ttl);
  const int r = ::setsockopt(get_handle(), IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value);
  if (r != 0) take_errno();
  return r;
}

int socket_udp::set_udp_receive_buffer_size(int size) {
  const int r = ::setsockopt(get_handle(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  if (r != 0) take_errno();
  return r;
}

int socket_udp::join_multicast_group(const std::string& group, const std::string& interface_address) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ip_mreq request{};
  parse_address(group, request.imr_multiaddr.s_addr);
  if (!interface_address.empty()) parse_address(interface_address, request.imr_interface.s_addr);
  const int r = ::setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
  if (r < 0) {
    take_errno();
    log("SOCKET::socket_udp::join_multicast_group() - Failed.\nError : " + last_error_name(), log_level_error);
  }
  return r;
}

int socket_udp::leave_multicast_group(const std::string& group, const std::string& interface_address) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ip_mreq request{};
  parse_address(group, request.imr_multiaddr.s_addr);
  if (!interface_address.empty()) parse_address(interface_address, request.imr_interface.s_addr);
  const int r = ::setsockopt(socket_, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof request);
  if (r < 0) {
    take_errno();
    log("SOCKET::socket_udp::leave_multicast_group() - Failed.\nError : " + last_error_name(), log_level_error);
  }
  return r;
}

int socket_udp::get_bound_port() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return bound_port_;
}

std::string socket_udp::get_bound_address() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return bound_address_;
}

void socket_udp::reset_log_throttles() {
  g_receive_error_throttle.reset();
  g_unreachable_throttle.reset();
}

}  // namespace ulra::socket
