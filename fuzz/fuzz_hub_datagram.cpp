// Feeds arbitrary bytes to the parsers of what arrives as hub datagrams:
// the discovery and system-state texts, their port lists, and the
// network-assistant commands. Nothing may crash or read past the input,
// every accepted item must carry confined names and addresses, and a parsed
// assistant command must survive its own round trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ulra/socket/hub_datagram.h"
#include "ulra/socket/ipv4_text.h"
#include "ulra/socket/network_assistant_command.h"
#include "ulra/socket/network_config.h"
#include "ulra/string_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ulra::socket;

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const hub_datagram_result r = parse_hub_datagram(input);
  if (r.items.size() > max_hub_datagram_items) std::abort();
  for (const hub_datagram_item& item : r.items) {
    switch (item.kind) {
      case hub_datagram_kind::network_info:
      case hub_datagram_kind::discovery_reply:
      case hub_datagram_kind::remove_server:
        if (!is_valid_host_name(item.server_name)) std::abort();
        break;
      case hub_datagram_kind::name_ip:
        if (!is_valid_host_name(item.server_name) || !ulra::string_utils::is_ipv4_address(item.ip)) std::abort();
        break;
      default:
        break;
    }
    if (const auto ports = parse_ports(item.ports)) {
      for (int p : *ports)
        if (p < 1 || p > 65535) std::abort();
    }
  }
  (void)is_addressed(input, "render-01");

  std::uint32_t type = 0;
  std::string value, bin;
  if (parse_command(input, type, value, bin)) {
    // A value that holds a line "</value>" cannot be carried, nor a line
    // ending in a carriage return (the line reader drops it, as it does for
    // files saved with Windows line endings); others must come back unchanged.
    const bool carried = value.find("\n</value>") == std::string::npos && value.rfind("</value>", 0) != 0 &&
                         value.find("\r\n") == std::string::npos && (value.empty() || value.back() != '\r');
    if (carried) {
      std::uint32_t t2 = 0;
      std::string v2, b2;
      if (!parse_command(build_command(type, value, bin), t2, v2, b2) || t2 != type || v2 != value || b2 != bin)
        std::abort();
    }
  }
  return 0;
}
