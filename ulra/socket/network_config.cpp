#include "ulra/socket/network_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>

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

namespace {

// The reader; `report` off checks a file quietly (before saving over it).
bool parse_network_config(std::istream& is, const network_config_handler& handler, const std::string& source,
                          bool report) {
  std::string token;
  std::size_t host_count = 0;
  bool sound = true;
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
      sound = false;
      if (report) {
        log_error << log_module(module_name) << source << " : the value \"" << value.substr(0, 64) << "\" of <" << name
                  << "> is not a number; reading stops here.";
      }
      return false;
    }
    if (!in_range) {
      sound = false;
      if (report) {
        log_error << log_module(module_name) << source << " : the port " << value.substr(0, 64) << " of <" << name
                  << "> lies outside 1..65535 and is ignored.";
      }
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
          sound = false;
          if (report) {
            log_error << log_module(module_name) << source << " : \"" << token.substr(0, 64)
                      << "\" is not a valid host name and is ignored.";
          }
        } else if (host_count >= max_hosts) {
          sound = false;
          if (host_count == max_hosts && report) {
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
      if (token != "</hosts_list>") {
        sound = false;
        if (report) ULRA_ASSERT(token == "</hosts_list>");
      }
    } else if (token == "<udp_port>") {
      if (!read_port("udp_port", handler.udp_port)) return false;
      if (token != "</udp_port>") {
        sound = false;
        if (report) ULRA_ASSERT(token == "</udp_port>");
      }
    } else if (token == "<udp_show_control_port>") {
      if (!read_port("udp_show_control_port", handler.udp_show_control_port)) return false;
      if (token != "</udp_show_control_port>") {
        sound = false;
        if (report) ULRA_ASSERT(token == "</udp_show_control_port>");
      }
    } else if (token == "<tcp_port>") {
      if (!read_port("tcp_port", handler.tcp_port)) return false;
      if (token != "</tcp_port>") {
        sound = false;
        if (report) ULRA_ASSERT(token == "</tcp_port>");
      }
    }
  }
  return sound;
}

// Reports of files that cannot be read: the hub reads its file at
// construction and again when its thread starts.
system::settings_file_reports& unreadable_reports() {
  static system::settings_file_reports reports;
  return reports;
}

}  // namespace

bool read_network_config(std::istream& is, const network_config_handler& handler, const std::string& source) {
  return parse_network_config(is, handler, source, true);
}

system::settings_file_state load_network_config(const std::string& path, const network_config_handler& handler) {
  const system::settings_file file = system::read_settings_file(path, max_network_config_bytes);
  if (file.state == system::settings_file_state::missing) return file.state;
  if (!file.readable()) {
    if (auto due = unreadable_reports().due(path + " " + file.problem())) {
      log_error << log_module(module_name) << "the settings file " << path << " " << file.problem()
                << "; running on the defaults. It is kept, as " << system::bad_copy_path(path)
                << ", when the settings are saved." << due.note();
    }
    return file.state;
  }
  unreadable_reports().due({});
  std::istringstream in(file.text);
  read_network_config(in, handler, path);
  return file.state;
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
  // What is there now is only replaced when it is a sound settings file.
  const system::settings_file current = system::read_settings_file(path, max_network_config_bytes);
  bool sound = current.state == system::settings_file_state::missing;
  if (current.readable()) {
    std::istringstream in(current.text);
    sound = parse_network_config(in, network_config_handler{}, path, false);
  }
  const status_t saved = system::save_file_safely(
      path, [&values](std::ostream& os) { write_network_config(os, values); },
      sound ? system::existing_file::replace : system::existing_file::keep_as_bad);
  if (!saved.ok()) {
    log_error << log_module(module_name) << "unable to write the settings file " << path << " : " << saved.message;
    return false;
  }
  if (!saved.message.empty()) log_warning << log_module(module_name) << path << " saved; " << saved.message;
  return true;
}

}  // namespace ulra::socket
