#include "support/free_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

namespace ulra::test {

int free_port() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    // The system picks a free UDP port; it must also be free for TCP.
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (udp < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const bool bound = ::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                       ::getsockname(udp, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    ::close(udp);
    if (!bound) continue;
    const int port = ntohs(a.sin_port);
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    if (tcp < 0) return 0;
    const bool tcp_free = ::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(tcp);
    if (tcp_free && port < 65000) return port;
  }
  return 0;
}

std::vector<int> free_ports(int count) {
  std::set<int> ports;
  for (int attempt = 0; static_cast<int>(ports.size()) < count && attempt < 4 * count; ++attempt) {
    const int p = free_port();
    if (p == 0) break;
    ports.insert(p);
  }
  return {ports.begin(), ports.end()};
}

}  // namespace ulra::test
