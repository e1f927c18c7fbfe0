#pragma once
// Resolves a host text (dotted address or host name) into a dotted address,
// the broadcast text of its /24 network and its last byte.
//
//   ulra::socket::host_info h;
//   h.resolve("stage-pc");
//   if (h.ip() != "-1") ...
//
// A text of digits and exactly three dots is taken as it stands (no range
// test, no lookup). Anything else is looked up as an IPv4 host name; an empty
// text is this computer. A failed lookup gives the marker "-1" as address.
// Lookups go through a replaceable resolver (tests install their own).

#include <string>

#include "ulra/socket/socket.h"

namespace ulra::socket {

class host_info : public log_object {
 public:
  host_info() = default;
  std::string get_log_module() const override { return "network.host_info"; }

  void resolve(const std::string& text);

  const std::string& ip() const { return ip_; }
  const std::string& broadcast() const { return broadcast_; }
  int last_byte() const { return last_byte_; }

  // Looks `name` up (empty: this computer) and fills the first IPv4 address
  // in dotted form; false when the name does not resolve.
  using resolver = bool (*)(const std::string& name, std::string& dotted);
  // Installs a resolver (nullptr: the system's); returns the previous one.
  static resolver set_resolver(resolver r);
  static bool system_resolve(const std::string& name, std::string& dotted);

 private:
  std::string ip_;
  std::string broadcast_;
  int last_byte_ = -1;
};

}  // namespace ulra::socket
