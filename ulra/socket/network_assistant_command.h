#pragma once
// The text commands exchanged with the companion "OSK Network Assistant"
// over the loopback interface (requests to UDP 56503, replies to 56504).
//
//   std::string text = build_command(2, exe_path, exe_name);
//   std::uint32_t type = 0; std::string value, bin;
//   if (parse_command(text, type, value, bin)) ...
//
// A command is framed by `network_assistant_token` at both ends:
//
//   <token>
//   <command>
//   <type>
//   2
//   </type>
//   <value>             (only when the value is not empty)
//   ...lines...
//   </value>
//   <bin>               (only when bin is not empty)
//   <byte count>
//   <the bytes as they are>
//   </bin>
//   </command>
//   <token>
//
// Pure functions; the texts come from a datagram, so the parser checks the
// byte count of "<bin>" against the bytes that remain and reads nothing past
// the end of the text.

#include <cstdint>
#include <string>
#include <string_view>

namespace ulra::socket {

// Identical in the product and the assistant; never change it.
inline constexpr const char* network_assistant_token = "7C1E4B2A-9D3F-4E68-A5B1-0F2C8D6E3A94";

inline constexpr int network_assistant_request_port = 56503;
inline constexpr int network_assistant_reply_port = 56504;

// Command numbers in use.
inline constexpr std::uint32_t network_assistant_identify = 1;  // assistant -> product
inline constexpr std::uint32_t network_assistant_identity = 2;  // product -> assistant: path, file name
inline constexpr std::uint32_t network_assistant_quit = 7;      // assistant -> product

std::string build_command(std::uint32_t type, const std::string& value, const std::string& bin);

// True when the text is a command of this protocol with a type. The outputs
// are written only for the elements present. A closing tag that does not
// match is reported through ULRA_ASSERT and parsing goes on; a "<bin>" count
// larger than the bytes that remain, or a "<value>" that is never closed,
// makes the text malformed: false, and `error` (when given) says why.
bool parse_command(std::string_view text, std::uint32_t& type, std::string& value, std::string& bin,
                   std::string* error = nullptr);

std::string get_network_assistant_name();

// The assistant's executable: the "InstallDir" text of the key
// "Software\OSK\software\OSK Network Assistant" in the system store, its
// trailing separators removed, "/" and the assistant's name appended (no
// ".exe" on this platform). Empty when the value is missing.
std::string get_network_assistant_path();

}  // namespace ulra::socket
