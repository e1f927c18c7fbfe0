// Feeds arbitrary text to the hub's settings-file reader, then writes what it
// accepted and reads that back: nothing may crash, hang or grow without
// bound, and the accepted values must survive their own round trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "ulra/socket/network_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ulra::socket;
  if (size > max_network_config_bytes) return 0;  // the file reader refuses larger files
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const network_config_values first = read_network_config(in, network_config_values{}, "fuzz");
  if (first.hosts.size() > max_hosts) std::abort();

  std::ostringstream written;
  write_network_config(written, first);
  std::istringstream again(written.str());
  const network_config_values second = read_network_config(again, network_config_values{}, "fuzz");
  if (second.hosts != first.hosts || second.udp_port != first.udp_port || second.tcp_port != first.tcp_port ||
      second.udp_show_control_port != first.udp_show_control_port) {
    std::abort();
  }
  // What the hub writes is always a sound file.
  std::istringstream sound(written.str());
  if (!read_network_config(sound, network_config_handler{}, "fuzz")) std::abort();
  return 0;
}
