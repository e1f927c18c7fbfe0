#include "ulra/socket/network_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <istream>
#include <ostream>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/system/safe_save.h"

namespace ulra::socket {

namespace {

const char* const module_name = "network.config";

// A port token: the whole token must be a decimal number. Returns false for
// a token that is no number at all (which ends the reading); `in_range` tells
// whether the number is a usable port.
bool parse_port(const std::string& token, int& port, bool& in_range) {
  long long value = 0;
  const char* first = token.data();
  const char* last = token.data() + token.size();
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (first == last || ptr != last) return false;
  if (ec == std::errc::result_out_of_range) {
    in_range = false;
    return true;
  }
  in_range = value >= 1 && value <= 65535;
  port = static_cast<int>(value);
  return true;
}

}  // namespace

std::string host_key(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_valid_host_name(const std::string& name) {
  if (name.empty() || name.size() > max_host_name_length || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '_' || c == '.';
  });
}

void read_network_config(std::istream& is, const network_config_handler& handler, const std::string& source) {
  std::string token;
  std::size_t host_count = 0;
  // Reads "<value> </tag>" of a port section; false when the value is no
  // number, which ends the reading.
  auto read_port = [&](const char* name, const std::function<void(int)>& apply) -> bool {
    std::string value;
    if (!(is >> value)) {  // the file ends inside the section: the closing-tag check reports it
      token.clear();
      return true;
    }
    int port = 0;
    bool in_range = false;
    if (!parse_port(value, port, in_range)) {
      log_error << log_module(module_name) << source << " : the value \"" << value.substr(0, 64) << "\" of <" << name
                << "> is not a number; reading stops here.";
      return false;
    }
    if (!in_range) {
      log_error << log_module(module_name) << source << " : the port " << value.substr(0, 64) << " of <" << name
                << "> lies outside 1..65535 and is ignored.";
    } else if (apply) {
      apply(port);
    }
    if (!(is >> token)) token.clear();
    return true;
  };

  while (is >> token) {
    if (token == "<hosts_list>") {
      if (!(is >> token)) token.clear();
      while (token != "</hosts_list>" && is) {
        if (!is_valid_host_name(token)) {
          log_error << log_module(module_name) << source << " : \"" << token.substr(0, 64)
                    << "\" is not a valid host name and is ignored.";
        } else if (host_count >= max_hosts) {
          if (host_count == max_hosts) {
            log_error << log_module(module_name) << source << " : more than " << max_hosts
                      << " hosts; the rest are ignored.";
          }
          ++host_count;
        } else {
          ++host_count;
          if (handler.host) handler.host(token);
        }
        if (!(is >> token)) token.clear();
      }
      ULRA_ASSERT(token == "</hosts_list>");
    } else if (token == "<udp_port>") {
      if (!read_port("udp_port", handler.udp_port)) return;
      ULRA_ASSERT(token == "</udp_port>");
    } else if (token == "<udp_show_control_port>") {
      if (!read_port("udp_show_control_port", handler.udp_show_control_port)) return;
      ULRA_ASSERT(token == "</udp_show_control_port>");
    } else if (token == "<tcp_port>") {
      if (!read_port("tcp_port", handler.tcp_port)) return;
      ULRA_ASSERT(token == "</tcp_port>");
    }
  }
}

network_config_values read_network_config(std::istream& is, network_config_values values, const std::string& source) {
  network_config_handler h;
  h.host = [&](const std::string& name) {
    const std::string key = host_key(name);
    if (std::find(values.hosts.begin(), values.hosts.end(), key) == values.hosts.end()) values.hosts.push_back(key);
  };
  h.udp_port = [&](int p) { values.udp_port = p; };
  h.tcp_port = [&](int p) { values.tcp_port = p; };
  h.udp_show_control_port = [&](int p) { values.udp_show_control_port = p; };
  read_network_config(is, h, source);
  return values;
}

void write_network_config(std::ostream& os, const network_config_values& values) {
  os << "<hosts_list>\n";
  for (const std::string& host : values.hosts) os << host << "\n";
  os << "</hosts_list>\n\n";
  os << "<udp_port>\n" << values.udp_port << "\n</udp_port>\n\n";
  os << "<tcp_port>\n" << values.tcp_port << "\n</tcp_port>\n\n";
  os << "<udp_show_control_port>\n" << values.udp_show_control_port << "\n</udp_show_control_port>\n\n";
}

bool save_network_config(const std::string& path, const network_config_values& values) {
  if (system::save_file_safely(path, [&values](std::ostream& os) { write_network_config(os, values); })) return true;
  log_error << log_module(module_name) << "unable to write the settings file " << path;
  return false;
}

}  // namespace ulra::socket
