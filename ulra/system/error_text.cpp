#include "ulra/system/error_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ulra::system {

std::string error_text(std::uint32_t code) {
  char prefix[48];
  std::snprintf(prefix, sizeof prefix, "err=%d (0x%X) ", static_cast<int>(code), code);
  std::string text(prefix);
  // strerrordesc_np answers null for codes without a message, where
  // strerror would invent "Unknown error N".
  if (const char* message = strerrordesc_np(static_cast<int>(code))) text += message;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string last_error_text() {
  const int code = errno;  // read before anything else can change it
  return error_text(static_cast<std::uint32_t>(code));
}

}  // namespace ulra::system
