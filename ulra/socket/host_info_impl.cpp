#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "ulra/socket/host_info.h"

namespace ulra::socket {
namespace {

std::atomic<host_info::resolver> g_resolver{&host_info::system_resolve};

}  // namespace

bool host_info::system_resolve(const std::string& name, std::string& dotted) {
  std::string host = name;
  if (host.empty()) {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return false;
    host = buffer;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) {
    socket::set_last_error(wsa_host_not_found);
    return false;
  }
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof text);
  ::freeaddrinfo(result);
  dotted = text;
  return true;
}

host_info::resolver host_info::set_resolver(resolver r) {
  return g_resolver.exchange(r ? r : &system_resolve);
}

void host_info::resolve(const std::string& text) {
  int dots = 0;
  bool digits_and_dots = !text.empty();
  for (char c : text) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      digits_and_dots = false;
  }
  if (digits_and_dots && dots == 3) {
    ip_ = text;
  } else {
    std::string dotted;
    if (!g_resolver.load()(text, dotted)) {
      ip_ = "-1";
      last_byte_ = -1;
      return;
    }
    ip_ = dotted;
  }
  const std::size_t last_dot = ip_.rfind('.');
  last_byte_ = std::atoi(ip_.c_str() + last_dot + 1);
  broadcast_ = ip_.substr(0, last_dot + 1) + "255";
}

}  // namespace ulra::socket
