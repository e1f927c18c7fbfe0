#pragma once
// Validation and conversion of dotted IPv4 texts.
//
// Pure functions, header-only so that every library can use them.
// `is_ipv4_address` follows the shared split (empty pieces dropped), so
// "1..2.3.4" and "1.2.3.4." count as valid and leading zeros are accepted;
// "0.0.0.0" is not a valid address.

#include <cstdint>
#include <string>
#include <string_view>

namespace ulra::string_utils {

inline bool is_ipv4_address(std::string_view text) {
  if (text.empty() || text == "0.0.0.0") return false;
  int pieces = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t dot = text.find('.', i);
    const std::string_view piece = text.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
    i = dot == std::string_view::npos ? text.size() : dot + 1;
    if (piece.empty()) continue;
    if (++pieces > 4) return false;
    std::uint32_t value = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 255) return false;
    }
  }
  return pieces == 4;
}

// ((a × 256 + b) × 256 + c) × 256 + d for a valid text, first number most
// significant; 0 for an invalid one.
inline std::uint32_t ipv4_to_uint32(std::string_view text) {
  if (!is_ipv4_address(text)) return 0;
  std::uint32_t result = 0, value = 0;
  bool in_piece = false;
  for (char c : text) {
    if (c == '.') {
      if (in_piece) result = result * 256 + value;
      value = 0;
      in_piece = false;
    } else {
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      in_piece = true;
    }
  }
  if (in_piece) result = result * 256 + value;
  return result;
}

// The dotted text of a host-order value, most significant byte first.
inline std::string uint32_to_ipv4(std::uint32_t v) {
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
         "." + std::to_string(v & 0xFF);
}

}  // namespace ulra::string_utils
