#include "ulra/socket/hub_datagram.h"

#include <cctype>

#include "ulra/socket/hub_text_cursor.h"
#include "ulra/socket/ipv4_text.h"
#include "ulra/socket/network_config.h"

namespace ulra::socket {

namespace {

using detail::is_space;
using detail::trim;
using cursor = detail::text_cursor;

std::string shown(std::string_view s) {
  std::string out(s.substr(0, 40));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  if (s.size() > 40) out += "...";
  return out;
}

// The sections of the discovery and removal elements: line-form children up
// to the element's closing tag. False when the closing tag never comes or a
// child is not closed.
bool read_children(cursor& c, std::string_view close, hub_datagram_item& item, std::string& error) {
  while (true) {
    const std::string_view token = c.next_token();
    if (token.empty()) {
      error = std::string("the element is not closed by ") + std::string(close);
      return false;
    }
    if (token == close) return true;
    std::string* target = nullptr;
    std::string_view child_close;
    if (token == "<recipients>") {
      target = &item.recipients;
      child_close = "</recipients>";
      item.has_recipients = true;
    } else if (token == "<ports>") {
      target = &item.ports;
      child_close = "</ports>";
    } else if (token == "<server_name>") {
      target = &item.server_name;
      child_close = "</server_name>";
    } else {
      continue;
    }
    std::optional<std::string> value = c.read_line_value(child_close);
    if (!value) {
      error = std::string("the element ") + std::string(token) + " is not closed";
      return false;
    }
    *target = std::move(*value);
  }
}

// Reads one element whose opening tag was just read. Returns the item, or
// nothing with `error` set.
std::optional<hub_datagram_item> read_element(cursor& c, std::string_view tag, std::string& error) {
  hub_datagram_item item;
  if (tag == "<kaveli_network_info>") {
    item.kind = hub_datagram_kind::network_info;
    std::string_view line;
    bool found = false;
    while (c.read_line(line)) {
      line = trim(line);
      if (!line.empty()) {
        found = true;
        break;
      }
    }
    if (!found || line == "</kaveli_network_info>") {
      error = "a network information text holds no identifier";
      return std::nullopt;
    }
    item.server_name = std::string(line);
    if (c.next_token() != "</kaveli_network_info>") {
      error = "a network information text is not closed by </kaveli_network_info>";
      return std::nullopt;
    }
    if (!is_valid_host_name(item.server_name)) {
      error = "the identifier \"" + shown(item.server_name) + "\" is not a valid system name";
      return std::nullopt;
    }
    return item;
  }
  if (tag == "<get_local_kaveli_id>") {
    item.kind = hub_datagram_kind::identity_query;
    for (std::string_view t = c.next_token(); t != "</get_local_kaveli_id>"; t = c.next_token()) {
      if (t.empty()) {
        error = "an identity query is not closed by </get_local_kaveli_id>";
        return std::nullopt;
      }
    }
    return item;
  }
  if (tag == "<server_discovery_request>" || tag == "<server_discovery_reply>" || tag == "<remove_server_from_ring>") {
    std::string_view close;
    if (tag == "<server_discovery_request>") {
      item.kind = hub_datagram_kind::discovery_request;
      close = "</server_discovery_request>";
    } else if (tag == "<server_discovery_reply>") {
      item.kind = hub_datagram_kind::discovery_reply;
      close = "</server_discovery_reply>";
    } else {
      item.kind = hub_datagram_kind::remove_server;
      close = "</remove_server_from_ring>";
    }
    if (!read_children(c, close, item, error)) return std::nullopt;
    if (item.kind != hub_datagram_kind::discovery_request) {
      item.server_name = std::string(trim(item.server_name));
      if (!is_valid_host_name(item.server_name)) {
        error = "the server name \"" + shown(item.server_name) + "\" of " + std::string(tag) +
                " is not a valid system name";
        return std::nullopt;
      }
    }
    return item;
  }
  if (tag == "<kaveli_name_ip>") {
    item.kind = hub_datagram_kind::name_ip;
    const std::string_view close = "</kaveli_name_ip>";
    while (true) {
      std::string_view t = c.next_token();
      if (t == "<name/>" || t == "<ip/>") {
        const std::string_view v = c.next_token();
        if (v != close && !v.empty()) {
          (t == "<name/>" ? item.server_name : item.ip) = std::string(v);
          continue;
        }
        t = v;
      }
      if (t == close) break;
      if (t.empty()) {
        error = "a name/IP beacon is not closed by </kaveli_name_ip>";
        return std::nullopt;
      }
    }
    if (item.server_name.empty() || item.ip.empty()) {
      error = "a name/IP beacon lacks its name or address";
      return std::nullopt;
    }
    if (!is_valid_host_name(item.server_name) || !string_utils::is_ipv4_address(item.ip)) {
      error = "a name/IP beacon with name \"" + shown(item.server_name) + "\" and address \"" + shown(item.ip) +
              "\" is not valid";
      return std::nullopt;
    }
    return item;
  }
  if (tag == "<udp_event_message>") {
    item.kind = hub_datagram_kind::udp_event;
    const auto raw = c.read_raw_until("</udp_event_message>");
    if (!raw) {
      error = "a UDP event is not closed by </udp_event_message>";
      return std::nullopt;
    }
    item.event_text = std::string(*raw);
    return item;
  }
  return std::nullopt;  // not an element of ours: skipped without an error
}

bool is_element_tag(std::string_view t) {
  return t == "<kaveli_network_info>" || t == "<get_local_kaveli_id>" || t == "<server_discovery_request>" ||
         t == "<server_discovery_reply>" || t == "<remove_server_from_ring>" || t == "<kaveli_name_ip>" ||
         t == "<udp_event_message>";
}

std::string line_element(std::string_view tag, std::string_view value) {
  std::string out;
  out.append("<").append(tag).append(">\n").append(value).append("\n</").append(tag).append(">\n");
  return out;
}

}  // namespace

hub_datagram_result parse_hub_datagram(std::string_view text) {
  hub_datagram_result result;
  if (text.size() > max_hub_datagram_size) {
    result.errors.push_back("a datagram of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                            std::to_string(max_hub_datagram_size) + " bytes");
    return result;
  }
  cursor c(text);
  while (true) {
    const std::string_view token = c.next_token();
    if (token.empty()) break;
    if (!is_element_tag(token)) continue;
    if (result.items.size() >= max_hub_datagram_items) {
      result.errors.push_back("a datagram holds more than " + std::to_string(max_hub_datagram_items) +
                              " elements; the rest are ignored");
      break;
    }
    std::string error;
    std::optional<hub_datagram_item> item = read_element(c, token, error);
    if (item) {
      result.items.push_back(std::move(*item));
    } else if (!error.empty()) {
      result.errors.push_back(std::move(error));
    }
  }
  return result;
}

bool is_addressed(std::string_view recipients, std::string_view id) {
  return recipients.empty() || recipients.find(id) != std::string_view::npos;
}

std::optional<std::array<int, 4>> parse_ports(std::string_view ports) {
  std::array<int, 4> out{};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    if (start > ports.size()) return std::nullopt;
    const std::size_t bar = ports.find('|', start);
    std::string_view piece = ports.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    start = bar == std::string_view::npos ? ports.size() + 1 : bar + 1;
    while (!piece.empty() && is_space(piece.front())) piece.remove_prefix(1);
    long value = 0;
    std::size_t digits = 0;
    while (digits < piece.size() && piece[digits] >= '0' && piece[digits] <= '9') {
      value = value * 10 + (piece[digits] - '0');
      if (value > 65535) return std::nullopt;
      ++digits;
    }
    if (value < 1) return std::nullopt;
    out[static_cast<std::size_t>(i)] = static_cast<int>(value);
  }
  return out;
}

std::string join_ports(const std::array<int, 4>& ports) {
  return std::to_string(ports[0]) + "|" + std::to_string(ports[1]) + "|" + std::to_string(ports[2]) + "|" +
         std::to_string(ports[3]);
}

std::string build_network_info(const std::string& id) {
  return "<kaveli_network_info>\n" + id + "\n</kaveli_network_info>";
}

std::string build_identity_query() {
  return "<get_local_kaveli_id>\n</get_local_kaveli_id>\n";
}

std::string build_discovery_request(const std::string& recipients, const std::string& ports) {
  std::string out = "<server_discovery_request>\n";
  if (!recipients.empty()) out += line_element("recipients", recipients);
  out += line_element("ports", ports);
  out += "</server_discovery_request>\n";
  return out;
}

std::string build_discovery_reply(const std::string& server_name, const std::string& recipients,
                                  const std::string& ports) {
  return "<server_discovery_reply>\n" + line_element("server_name", server_name) +
         line_element("recipients", recipients) + line_element("ports", ports) + "</server_discovery_reply>\n";
}

std::string build_remove_server(const std::string& server_name, const std::string& recipients) {
  return "<remove_server_from_ring>\n" + line_element("server_name", server_name) +
         line_element("recipients", recipients) + "</remove_server_from_ring>\n";
}

std::string build_name_ip_beacon(const std::string& name, const std::string& ip) {
  return "<kaveli_name_ip> <name/> " + name + " <ip/> " + ip + " </kaveli_name_ip>\n";
}

std::string build_udp_event(const std::string& event_text) {
  return "<udp_event_message>" + event_text + "</udp_event_message>";
}

}  // namespace ulra::socket
