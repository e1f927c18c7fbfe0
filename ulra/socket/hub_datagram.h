#pragma once
// The broadcast texts that systems exchange through the hub's datagrams:
// network information, identity queries, server discovery (request and
// reply), removal from the ring, name/IP beacons and UI events.
//
//   for (const hub_datagram_item& item : parse_hub_datagram(text).items) ...
//   hub.send_udp_message(build_name_ip_beacon("stage-pc", "10.0.0.5"));
//
// Elements in line form have the opening tag on its own line, the value on
// the following line(s) and the closing tag alone on a line; values of
// several lines come back joined with line feeds.
//
// Datagrams come from any machine on the network, so the parser trusts
// nothing: a text longer than the largest datagram is refused, an element
// that is not closed or whose value is unusable (a name that is no host
// name, an address that is no IPv4 address) is dropped with an error text,
// the items of one datagram are capped, and nothing is reported through the
// assertion helper or the log: the caller logs the errors (rate-limited) and
// acts on the items. Never throws.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulra::socket {

inline constexpr std::size_t max_hub_datagram_size = 65507;
inline constexpr std::size_t max_hub_datagram_items = 256;

enum class hub_datagram_kind {
  network_info,       // "<kaveli_network_info>": `server_name` is the identifier
  identity_query,     // "<get_local_kaveli_id>"
  discovery_request,  // "<server_discovery_request>": `recipients` (optional), `ports`
  discovery_reply,    // "<server_discovery_reply>": `server_name`, `recipients`, `ports`
  remove_server,      // "<remove_server_from_ring>": `server_name`, `recipients`
  name_ip,            // "<kaveli_name_ip>": `server_name` and `ip`
  udp_event,          // "<udp_event_message>": `event_text` is the UI event record as sent
};

struct hub_datagram_item {
  hub_datagram_kind kind = hub_datagram_kind::identity_query;
  std::string server_name;
  std::string recipients;
  bool has_recipients = false;
  std::string ports;
  std::string ip;
  std::string event_text;
};

struct hub_datagram_result {
  std::vector<hub_datagram_item> items;
  std::vector<std::string> errors;
};

hub_datagram_result parse_hub_datagram(std::string_view text);

// Whether a recipients value addresses the system `id`: an empty value
// addresses every system, any other one those whose identifier it contains.
bool is_addressed(std::string_view recipients, std::string_view id);

// The four ports of a discovery value ("55501|55502|55503|55504": data sync,
// time sync, show control, calibration), each the leading number of its
// piece. Nothing when there are fewer than four pieces or a piece holds no
// port from 1 to 65535, so a damaged or hostile reply never moves the hub to
// port 0 or an overflowed number.
std::optional<std::array<int, 4>> parse_ports(std::string_view ports);
std::string join_ports(const std::array<int, 4>& ports);

std::string build_network_info(const std::string& id);
std::string build_identity_query();
// `recipients` empty: the element is left out (every system answers).
std::string build_discovery_request(const std::string& recipients, const std::string& ports);
std::string build_discovery_reply(const std::string& server_name, const std::string& recipients,
                                  const std::string& ports);
std::string build_remove_server(const std::string& server_name, const std::string& recipients);
std::string build_name_ip_beacon(const std::string& name, const std::string& ip);
std::string build_udp_event(const std::string& event_text);

}  // namespace ulra::socket
