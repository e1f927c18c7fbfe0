#include "ulra/socket/hub_message.h"

#include <utility>

#include "ulra/log_stream.h"

namespace ulra::socket {

namespace {
const char* const module_name = "network.communication";
}

std::string build_typed_message(std::uint32_t type, std::string_view payload) {
  std::string out;
  out.reserve(typed_message_header_size + payload.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((type >> (8 * i)) & 0xFF));
  out.append(payload);
  return out;
}

std::optional<typed_message_view> parse_typed_message(std::string_view message) {
  if (message.size() <= typed_message_header_size) return std::nullopt;
  std::uint32_t type = 0;
  for (int i = 3; i >= 0; --i) type = (type << 8) | static_cast<unsigned char>(message[static_cast<std::size_t>(i)]);
  return typed_message_view{type, message.substr(typed_message_header_size)};
}

void typed_message_dispatcher::set_handler(std::uint32_t type, handler h) {
  handlers_[type] = std::move(h);
}

void typed_message_dispatcher::remove_handler(std::uint32_t type) {
  handlers_.erase(type);
}

bool typed_message_dispatcher::dispatch(std::string message, const std::string& host, const std::string& ip) {
  if (message.size() > max_typed_message_size) {
    ++dropped_;
    log_error << log_module(module_name) << "network_communication : a message of " << message.size() << " bytes from "
              << host << " exceeds the limit of " << max_typed_message_size << " bytes and was dropped.";
    return false;
  }
  if (const auto typed = parse_typed_message(message)) {
    const auto it = handlers_.find(typed->type);
    if (it != handlers_.end() && it->second) {
      // A copy keeps the handler alive should it replace or remove itself.
      const handler h = it->second;
      h(std::string(typed->payload), host, ip);
      return true;
    }
  }
  keep_unhandled(std::move(message), host);
  return false;
}

void typed_message_dispatcher::keep_unhandled(std::string message, const std::string& host) {
  if (unhandled_.size() >= max_unhandled_messages || unhandled_bytes_ + message.size() > max_unhandled_bytes) {
    ++dropped_;
    if (!overflow_reported_) {
      overflow_reported_ = true;
      log_error << log_module(module_name) << "network_communication : the list of unhandled messages is full ("
                << unhandled_.size() << " messages, " << unhandled_bytes_ << " bytes); a message from " << host
                << " was dropped.";
    }
    return;
  }
  unhandled_bytes_ += message.size();
  unhandled_.push_back(std::move(message));
}

std::vector<std::string> typed_message_dispatcher::take_unhandled() {
  std::vector<std::string> out;
  out.swap(unhandled_);
  unhandled_bytes_ = 0;
  overflow_reported_ = false;
  return out;
}

}  // namespace ulra::socket
