// Feeds arbitrary bytes to the hub's typed-message parser and dispatcher, as
// they arrive from the other systems: the bytes are split at the TCP message
// delimiter into messages and dispatched to a handler table. Nothing may
// crash, the payload must be exactly the bytes after the type, and the list
// of unhandled messages must stay within its limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ulra/socket/hub_message.h"
#include "ulra/socket/socket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ulra::socket::typed_message_dispatcher dispatcher;
  std::size_t handled = 0;
  for (std::uint32_t type : {0u, 1u, 7u, 42u}) {
    dispatcher.set_handler(
        type, [&](const std::string& payload, const std::string&, const std::string&) { handled += payload.size(); });
  }
  const std::string_view delimiter = ulra::socket::tcp_message_delimiter;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = input.find(delimiter, start);
    const std::string_view message =
        input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (const auto typed = ulra::socket::parse_typed_message(message)) {
      if (typed->payload != message.substr(4)) std::abort();
      if (ulra::socket::build_typed_message(typed->type, typed->payload) != message) std::abort();
    } else if (message.size() > 4) {
      std::abort();
    }
    dispatcher.dispatch(std::string(message), "fuzz-peer", "127.0.0.1");
    if (end == std::string_view::npos) break;
    start = end + delimiter.size();
  }
  if (dispatcher.unhandled_count() > ulra::socket::max_unhandled_messages) std::abort();
  if (dispatcher.unhandled_bytes() > ulra::socket::max_unhandled_bytes) std::abort();
  (void)handled;
  return 0;
}
