#pragma once
// The hub's settings file: its host list and three ports in the tag format.
//
//   <hosts_list>
//   stage-pc
//   render-01
//   </hosts_list>
//
//   <udp_port>
//   55502
//   </udp_port>
//   ...
//
// The reader walks whitespace-separated tokens and hands each value to a
// `network_config_handler` in the order the file gives them, so the owner
// applies them exactly as they are read (a value that fails to read leaves
// everything read before it applied). The sections may come in any order and
// any may be missing; unknown tokens are skipped. A closing tag that does not
// match is reported through ULRA_ASSERT and reading goes on.
//
// Values that could harm the owner are refused with an error naming the file:
// host names longer than `max_host_name_length`, containing characters that
// cannot appear in a host name, or past the `max_hosts`-th entry, and ports
// outside 1..65535 (the previous value is kept).
//
// Pure functions, apart from the per-episode reports of unreadable files;
// any thread.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "ulra/system/settings_file.h"

namespace ulra::socket {

inline constexpr const char* network_config_file = "config/network_config.dat";

inline constexpr std::size_t max_hosts = 1024;
inline constexpr std::size_t max_host_name_length = 255;

struct network_config_values {
  std::vector<std::string> hosts;
  int udp_port = 55502;
  int tcp_port = 55501;
  int udp_show_control_port = 55503;
};

// Receives the values in file order. Empty callables are skipped.
struct network_config_handler {
  std::function<void(const std::string& host)> host;
  std::function<void(int port)> udp_port;
  std::function<void(int port)> tcp_port;
  std::function<void(int port)> udp_show_control_port;
};

// Whether a token from a file or a peer may stand as a host name: 1 to 255
// characters of letters, digits, '-', '_' and '.', not "." or "..".
bool is_valid_host_name(const std::string& name);

// Reads a settings text. `source` names the file in error records. True when
// the text was sound: nothing refused, no closing tag missing, no value that
// is not a number.
bool read_network_config(std::istream& is, const network_config_handler& handler, const std::string& source);

// A settings file larger than this is not read (1024 hosts of 255
// characters fit four times over).
inline constexpr std::size_t max_network_config_bytes = 1024 * 1024;

// Reads the settings file at `path` into `handler` (settings_file.h): the
// file is opened without blocking and read up to the bound. Answers `read`
// for a file that was read (sound or damaged: the faults are reported and the
// values read before them are applied) and `missing` when there is none. A
// file that exists but cannot be read is reported, once per episode, and
// nothing is applied: the owner runs on its defaults and must not write the
// file until a setting changes; `save_network_config` then keeps it as
// "<path>.bad".
system::settings_file_state load_network_config(const std::string& path, const network_config_handler& handler);

// Reads into a value set (hosts lower-cased, repeats dropped), starting from
// `values`.
network_config_values read_network_config(std::istream& is, network_config_values values, const std::string& source);

// Writes the settings text exactly as the hub has always written it.
void write_network_config(std::ostream& os, const network_config_values& values);

// Writes the settings file at `path` without losing the previous good copy
// (safe_save.h): the text goes to a temporary file beside it, which replaces
// the file once it is complete. Creates the folder when missing. A file at
// `path` that cannot be read, is no regular file or is damaged is not written
// over: it is kept as "<path>.bad" (reported). False (with an error record)
// when the file cannot be written.
bool save_network_config(const std::string& path, const network_config_values& values);

// Lower-case form of a host name (ASCII).
std::string host_key(const std::string& name);

}  // namespace ulra::socket
