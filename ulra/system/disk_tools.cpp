#include "ulra/system/disk_tools.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "ulra/log_stream.h"
#include "ulra/string_utils.h"
#include "ulra/system/error_text.h"
#include "ulra/timing/clock.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::system {
namespace {

struct mount_entry {
  std::string mount_point;
  std::string fs_type;
  std::string source;
};

// mountinfo writes space, tab, newline and backslash as octal escapes.
std::string unescape_octal(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// udev writes unsafe characters of label links as "\xHH".
std::string unescape_hex(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::vector<mount_entry> read_mounts() {
  std::vector<mount_entry> mounts;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point, options, word;
    if (!(fields >> id >> parent >> device >> root >> mount_point >> options)) continue;
    while (fields >> word && word != "-") {
    }
    mount_entry e;
    if (!(fields >> e.fs_type >> e.source)) continue;
    e.mount_point = unescape_octal(mount_point);
    e.source = unescape_octal(e.source);
    mounts.push_back(std::move(e));
  }
  return mounts;
}

// The mount holding an absolute path: the longest mount point that is a
// whole-component prefix of it; the last mounted wins among equals.
const mount_entry* mount_of(const std::vector<mount_entry>& mounts, const std::string& path) {
  const mount_entry* best = nullptr;
  for (const mount_entry& m : mounts) {
    const std::string& p = m.mount_point;
    const bool prefix = p == "/" || path == p || (path.size() > p.size() && path.compare(0, p.size(), p) == 0 &&
                                                   path[p.size()] == '/');
    if (prefix && (!best || p.size() >= best->mount_point.size())) best = &m;
  }
  return best;
}

std::string absolute_normal(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  if (ec) return std::string();
  return p.string();
}

struct disk_sample {
  std::uint64_t bytes_read = 0;
  std::uint64_t bytes_written = 0;
  std::int64_t time_ms = 0;
};

// Reads the device counters of the file system holding `path`. The message
// prefix names the failing step for the rate-limited report.
bool read_disk_sample(const std::string& path, disk_sample& sample, std::string& failure) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    failure = "' stat failed. Error : " + last_error_text();
    return false;
  }
  const std::string counters = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                               std::to_string(minor(st.st_dev)) + "/stat";
  std::ifstream in(counters);
  // reads, merged, sectors read, ms, writes, merged, sectors written, ...
  std::uint64_t f[7] = {};
  for (auto& v : f) in >> v;
  if (!in) {
    failure = "' has no block device counters (" + counters + ")";
    return false;
  }
  sample.bytes_read = f[2] * 512;
  sample.bytes_written = f[6] * 512;
  sample.time_ms = timing::get_time_ms();
  return true;
}

std::string home_folder() {
  const char* home = std::getenv("HOME");
  return home ? std::string(home) : std::string();
}

// XDG_<key>_DIR from user-dirs.dirs, "$HOME" expanded; `fallback` under the
// home folder when the file does not name it.
std::string xdg_user_folder(const std::string& key, const std::string& fallback) {
  const std::string home = home_folder();
  if (home.empty()) return std::string();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  const std::string wanted = "XDG_" + key + "_DIR=";
  while (std::getline(in, line)) {
    if (line.compare(0, wanted.size(), wanted) != 0) continue;
    std::string value = line.substr(wanted.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return home + "/" + fallback;
}

}  // namespace

double get_disk_transfer_rate_mbps(const std::string& drive) {
  static std::mutex lock;
  static std::map<std::string, disk_sample> samples;
  static timing::report_throttle init_throttle(1000), sample_throttle(1000);

  std::lock_guard<std::mutex> guard(lock);
  disk_sample now;
  std::string failure;
  auto found = samples.find(drive);
  if (found == samples.end()) {
    if (!read_disk_sample(drive, now, failure)) {
      if (auto due = init_throttle.due())
        log_error << "get_disk_transfer_rate_mbps (init) '" << drive << failure << due.note();
      return 0.0;
    }
    found = samples.emplace(drive, now).first;
  }
  if (!read_disk_sample(drive, now, failure)) {
    if (auto due = sample_throttle.due()) log_error << "get_disk_transfer_rate_mbps '" << drive << failure << due.note();
    return 0.0;
  }
  const std::int64_t elapsed = now.time_ms - found->second.time_ms;
  if (elapsed <= 0) return 0.0;
  // Counters of a device that was replaced may go backwards: count nothing.
  const std::uint64_t read = now.bytes_read >= found->second.bytes_read ? now.bytes_read - found->second.bytes_read : 0;
  const std::uint64_t written =
      now.bytes_written >= found->second.bytes_written ? now.bytes_written - found->second.bytes_written : 0;
  const std::uint64_t read_rate = read * 1000 / static_cast<std::uint64_t>(elapsed);
  const std::uint64_t write_rate = written * 1000 / static_cast<std::uint64_t>(elapsed);
  found->second = now;
  return static_cast<double>(write_rate) / 1e6 + static_cast<double>(read_rate) / 1e6;
}

std::vector<std::string> get_logical_drives() {
  std::vector<std::string> drives;
  for (const mount_entry& m : read_mounts()) {
    const bool files = m.mount_point == "/" || m.source.compare(0, 5, "/dev/") == 0 || m.fs_type == "nfs" ||
                       m.fs_type == "nfs4" || m.fs_type == "cifs" || m.fs_type == "smb3" ||
                       m.fs_type.compare(0, 5, "fuse.") == 0;
    if (!files) continue;
    bool seen = false;
    for (const std::string& d : drives) seen = seen || d == m.mount_point;
    if (!seen) drives.push_back(m.mount_point);
  }
  return drives;
}

std::string get_drive(const std::string& path) {
  const std::size_t colon = path.find(':');
  if (colon != std::string::npos) return path.substr(0, colon + 1);
  if (path.empty() || path[0] != '/') return std::string();
  const std::vector<mount_entry> mounts = read_mounts();
  const std::string absolute = absolute_normal(path);
  const mount_entry* m = mount_of(mounts, absolute.empty() ? path : absolute);
  return m ? m->mount_point : std::string("/");
}

std::string get_current_drive() {
  return get_drive(get_current_directory());
}

std::string get_volume_name(const std::string& path) {
  if (!directory_exists(path)) return std::string();
  const std::vector<mount_entry> mounts = read_mounts();
  const mount_entry* m = mount_of(mounts, absolute_normal(path));
  if (!m || m->source.compare(0, 5, "/dev/") != 0) return std::string();
  std::error_code ec;
  const auto device = std::filesystem::canonical(m->source, ec);
  if (ec) return std::string();
  for (const auto& link : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
    std::error_code link_ec;
    if (std::filesystem::canonical(link.path(), link_ec) == device && !link_ec)
      return unescape_hex(link.path().filename().string());
  }
  return std::string();
}

bool server_has_shares(const std::string& /*path*/) {
  return false;
}

std::string get_current_directory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool set_current_directory(const std::string& path) {
  return ::chdir(path.c_str()) == 0;
}

bool directory_exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string make_relative_to_current_directory(const std::string& path) {
  const std::string current = get_current_directory();
  if (path.size() <= current.size()) return path;
  const std::size_t at = string_utils::to_lower(path).find(string_utils::to_lower(current));
  if (at == std::string::npos) return path;
  const std::size_t rest = at + current.size() + 1;
  return rest < path.size() ? path.substr(rest) : std::string();
}

std::string get_desktop_folder() {
  return xdg_user_folder("DESKTOP", "Desktop");
}

std::string get_downloads_folder() {
  return xdg_user_folder("DOWNLOAD", "Downloads");
}

std::string get_environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

}  // namespace ulra::system
