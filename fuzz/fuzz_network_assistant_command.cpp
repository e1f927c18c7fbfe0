// Feeds arbitrary text to the network-assistant command parser, as it
// arrives in a datagram on the loopback channel. Nothing may crash or read
// past the text, and a command that parsed must survive being built again:
// building what was parsed and parsing that gives the same type, value and
// bytes (whenever the value is one that can be built: no line of it is the
// value's closing tag or ends in a carriage return, which the reader takes
// for a line end written by another platform).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ulra/socket/network_assistant_command.h"

namespace {

bool buildable(const std::string& value) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = value.find('\n', start);
    const std::string_view line =
        std::string_view(value).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line == "</value>" || (!line.empty() && line.back() == '\r')) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::uint32_t type = 0;
  std::string value, bin, error;
  if (!ulra::socket::parse_command(text, type, value, bin, &error)) return 0;
  if (!buildable(value)) return 0;
  const std::string again = ulra::socket::build_command(type, value, bin);
  std::uint32_t type2 = 0;
  std::string value2, bin2;
  if (!ulra::socket::parse_command(again, type2, value2, bin2)) std::abort();
  if (type2 != type || value2 != value || bin2 != bin) std::abort();
  return 0;
}
