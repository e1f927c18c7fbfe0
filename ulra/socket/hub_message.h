#pragma once
// Typed messages between systems and their dispatch.
//
// A typed message is the type id as 4 bytes, least significant first,
// followed by the payload bytes; on the TCP links it is framed by
// `tcp_message_delimiter`. A message shorter than 5 bytes carries no payload
// and is not typed: it is kept as an unhandled message, like a typed message
// whose type has no handler.
//
// `typed_message_dispatcher` is the hub's handler table plus its list of
// unhandled messages. What peers send is outside input: a message longer
// than `max_typed_message_size` is dropped with an error record, and the
// unhandled list holds at most `max_unhandled_messages` messages and
// `max_unhandled_bytes` bytes; past either limit the newest message is
// dropped (one error record per overflow episode), so an owner that never
// polls the list cannot be made to grow without bound.
//
// Thread contract: the dispatcher is not locked; its owner (the hub) guards
// it with its clients mutex. Handlers run on the thread that dispatches.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulra::socket {

inline constexpr std::size_t typed_message_header_size = 4;
// Project files and data stores travel as typed messages; anything larger is
// refused rather than buffered.
inline constexpr std::size_t max_typed_message_size = std::size_t{256} << 20;
inline constexpr std::size_t max_unhandled_messages = 1000;
inline constexpr std::size_t max_unhandled_bytes = std::size_t{512} << 20;

std::string build_typed_message(std::uint32_t type, std::string_view payload);

struct typed_message_view {
  std::uint32_t type = 0;
  std::string_view payload;  // points into the parsed text
};

// The type and payload of a message of at least 5 bytes; nothing for a
// shorter one.
std::optional<typed_message_view> parse_typed_message(std::string_view message);

class typed_message_dispatcher {
 public:
  // (payload, host name, host address)
  using handler = std::function<void(const std::string& payload, const std::string& host, const std::string& ip)>;

  void set_handler(std::uint32_t type, handler h);
  void remove_handler(std::uint32_t type);
  bool has_handler(std::uint32_t type) const { return handlers_.count(type) != 0; }

  // Hands one received message to its handler, or keeps it as unhandled.
  // `host` names the peer in error records. Returns whether a handler took
  // it.
  bool dispatch(std::string message, const std::string& host, const std::string& ip);

  // Hands over the unhandled messages (the list is left empty).
  std::vector<std::string> take_unhandled();
  std::size_t unhandled_count() const { return unhandled_.size(); }
  std::size_t unhandled_bytes() const { return unhandled_bytes_; }
  // Messages dropped at the limits since construction.
  std::uint64_t dropped_count() const { return dropped_; }

 private:
  void keep_unhandled(std::string message, const std::string& host);

  std::map<std::uint32_t, handler> handlers_;
  std::vector<std::string> unhandled_;
  std::size_t unhandled_bytes_ = 0;
  std::uint64_t dropped_ = 0;
  bool overflow_reported_ = false;
};

}  // namespace ulra::socket
