#include <charconv>

#include "ulra/assert.h"
#include "ulra/socket/hub_text_cursor.h"
#include "ulra/socket/network_assistant_command.h"
#include "ulra/system/registry.h"
#include "ulra/xml_utils.h"

namespace ulra::socket {

using xml_utils::get_close_tag;

std::string build_command(std::uint32_t type, const std::string& value, const std::string& bin) {
  std::string out;
  out.reserve(128 + value.size() + bin.size());
  out.append(network_assistant_token)
      .append("\n<command>\n<type>\n")
      .append(std::to_string(type))
      .append("\n</type>\n");
  if (!value.empty()) out.append("<value>\n").append(value).append("\n</value>\n");
  if (!bin.empty()) {
    out.append("<bin>\n").append(std::to_string(bin.size())).append("\n").append(bin).append("\n</bin>\n");
  }
  out.append("</command>\n").append(network_assistant_token);
  return out;
}

bool parse_command(std::string_view text, std::uint32_t& type, std::string& value, std::string& bin,
                   std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  detail::text_cursor c(text);
  std::string_view last;  // the last token read
  auto next = [&c, &last]() {
    const std::string_view t = c.next_token();
    if (!t.empty()) last = t;
    return t;
  };
  if (next() != network_assistant_token) return fail("the text does not start with the command token");
  bool has_type = false;
  std::string_view token;
  while (!(token = next()).empty()) {
    if (token != "<command>") continue;
    while (!(token = next()).empty() && token != "</command>") {
      if (token == "<type>") {
        const std::string_view number = next();
        std::uint32_t t = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), t);
        if (number.empty() || ec != std::errc() || ptr != number.data() + number.size()) {
          return fail("the type is not an unsigned number");
        }
        type = t;
        has_type = true;
        token = next();
        // The report quotes the expression as it stands, spaces included.
        // clang-format off
        ULRA_ASSERT(get_close_tag( "type" ) == token);
        // clang-format on
      } else if (token == "<value>") {
        std::optional<std::string> v = c.read_line_value("</value>");
        if (!v) return fail("the value is not closed");
        value = std::move(*v);
      } else if (token == "<bin>") {
        const std::string_view number = next();
        std::size_t count = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), count);
        if (number.empty() || ec != std::errc() || ptr != number.data() + number.size()) {
          return fail("the byte count is not a number");
        }
        c.skip_line();
        const std::optional<std::string_view> bytes = c.read_bytes(count);
        if (!bytes) return fail("the byte count exceeds the bytes that remain");
        bin.assign(bytes->data(), bytes->size());
        token = next();
        // The report quotes the expression as it stands, spaces included.
        // clang-format off
        ULRA_ASSERT(get_close_tag( "bin" ) == token);
        // clang-format on
      }
    }
    next();  // the closing framing token follows the command
    break;
  }
  ULRA_ASSERT(last == network_assistant_token);
  if (!has_type) return fail("the command has no type");
  return true;
}

std::string get_network_assistant_name() {
  return "OSK Network Assistant";
}

std::string get_network_assistant_path() {
  std::string dir;
  if (!system::get_registry_value("Software\\OSK\\software\\" + get_network_assistant_name(), "InstallDir", dir,
                                  system::hklm)) {
    return std::string();
  }
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir + "/" + get_network_assistant_name();
}

}  // namespace ulra::socket
