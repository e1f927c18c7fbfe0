#include "ulra/system/privileges.h"

#include <dirent.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "ulra/log_stream.h"
#include "ulra/system/error_text.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::system {
namespace {

std::atomic<process_list_source> list_source{nullptr};
std::atomic<core_count_source> cores_source{nullptr};

struct capability_sets {
  __user_cap_header_struct header{};
  __user_cap_data_struct data[2]{};
};

bool read_capabilities(capability_sets& sets) {
  sets.header.version = _LINUX_CAPABILITY_VERSION_3;
  sets.header.pid = 0;
  return ::syscall(SYS_capget, &sets.header, sets.data) == 0;
}

// Raises one capability into the effective set when it is permitted.
bool raise_capability(int capability) {
  capability_sets sets;
  if (!read_capabilities(sets)) {
    log_verbose << "Unable to OpenProcessToken : " << last_error_text();
    return false;
  }
  const int word = capability / 32;
  const std::uint32_t bit = 1u << (capability % 32);
  if ((sets.data[word].permitted & bit) == 0) {
    log_verbose << "Unable to AdjustTokenPrivileges : " << error_text(EPERM);
    return false;
  }
  sets.data[word].effective |= bit;
  if (::syscall(SYS_capset, &sets.header, sets.data) != 0) {
    log_verbose << "Unable to AdjustTokenPrivileges : " << last_error_text();
    return false;
  }
  return true;
}

std::vector<std::uint32_t> all_processes() {
  std::vector<std::uint32_t> ids;
  DIR* folder = ::opendir("/proc");
  if (folder == nullptr) return ids;
  while (dirent* entry = ::readdir(folder)) {
    if (ids.size() >= 1024) break;
    const char* name = entry->d_name;
    if (*name == '\0' || !std::all_of(name, name + std::char_traits<char>::length(name),
                                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
      continue;
    ids.push_back(static_cast<std::uint32_t>(std::stoul(name)));
  }
  ::closedir(folder);
  return ids;
}

int online_cores() {
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

// The processors this machine has, as a mask.
std::uint64_t system_mask() {
  const long count = std::min<long>(::sysconf(_SC_NPROCESSORS_CONF), 64);
  if (count <= 0) return 1;
  return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool name_matches(const std::string& name, const std::string& list) {
  const std::string lowered_name = lower(name);
  std::istringstream words(lower(list));
  std::string word;
  bool any_word = false;
  while (std::getline(words, word, ' ')) {
    if (word.empty()) continue;
    any_word = true;
    if (lowered_name.find(word) != std::string::npos) return true;
  }
  return !any_word;
}

}  // namespace

bool query_elevation() {
  return ::geteuid() == 0;
}

bool is_elevated() {
  static const bool elevated = query_elevation();
  return elevated;
}

bool enable_lock_memory_privilege() {
  static const bool enabled = [] {
    if (!raise_capability(CAP_IPC_LOCK)) return false;
    rlimit limit{};
    if (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_MEMLOCK, &limit);
    }
    return true;
  }();
  return enabled;
}

bool enable_debug_privilege() {
  static const bool enabled = raise_capability(CAP_SYS_PTRACE);
  return enabled;
}

bool grow_working_set(std::uint32_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return false;
  auto grown = [bytes](rlim_t value) {
    if (value == RLIM_INFINITY) return value;
    const rlim_t sum = value + bytes;
    return sum < value || sum == RLIM_INFINITY ? RLIM_INFINITY - 1 : sum;
  };
  rlimit wanted{grown(limit.rlim_cur), grown(limit.rlim_max)};
  if (::setrlimit(RLIMIT_MEMLOCK, &wanted) == 0) return true;
  // Without the right to raise the hard limit, the soft one may still grow
  // up to it.
  wanted = {std::min(grown(limit.rlim_cur), limit.rlim_max), limit.rlim_max};
  return wanted.rlim_cur == grown(limit.rlim_cur) && ::setrlimit(RLIMIT_MEMLOCK, &wanted) == 0;
}

std::string get_process_name(std::uint32_t pid) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (!ec) return exe.filename().string();
  // No rights to the process, or it is gone (or a kernel thread): not worth
  // a report, as "access denied" and "invalid parameter" were not.
  const int code = ec.value();
  if (code == EACCES || code == EPERM || code == ENOENT || code == ESRCH) return {};
  static timing::report_throttle throttle(1000);
  if (auto due = throttle.due()) {
    log_warning << "get_process_name(" << pid
                << ") - Unable to query process image name : " << error_text(static_cast<std::uint32_t>(code))
                << due.note();
  }
  return {};
}

bool set_process_affinity(std::uint32_t pid, std::uint64_t mask) {
  std::string module = get_process_name(pid);
  if (module.empty()) module = "<unknown>";
  cpu_set_t current;
  CPU_ZERO(&current);
  if (::sched_getaffinity(static_cast<pid_t>(pid), sizeof current, &current) != 0) {
    static timing::report_throttle throttle(1000);
    if (auto due = throttle.due()) {
      log_warning << "set_process_affinity() - Unable to Get Process Affinity Mask : " << module
                  << " - Error :" << last_error_text() << due.note();
    }
  }
  const std::uint64_t wanted = mask & system_mask();
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 64; ++i) {
    if (wanted & (std::uint64_t{1} << i)) CPU_SET(i, &set);
  }
  // An empty set is refused by the system as it was by Windows.
  if (CPU_COUNT(&set) == 0 || ::sched_setaffinity(static_cast<pid_t>(pid), sizeof set, &set) != 0) {
    if (CPU_COUNT(&set) == 0) errno = EINVAL;
    static timing::report_throttle throttle(1000);
    if (auto due = throttle.due()) {
      log_warning << "set_process_affinity() - Unable to Set Process Affinity Mask for process : " << module
                  << " - Error :" << last_error_text() << due.note();
    }
    return false;
  }
  return true;
}

affinity_split split_cores(int core_count, int reserved) {
  affinity_split split;
  if (reserved < 1) return split;
  const int n = std::clamp(core_count, 0, 64);
  std::uint64_t available = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  available &= ~std::uint64_t{1};
  const int available_count = static_cast<int>(std::bitset<64>(available).count());
  split.others = 0;
  split.own = 0;
  int given = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if ((available & bit) == 0) continue;
    if (given < available_count - reserved) {
      split.others |= bit;
    } else {
      split.own |= bit;
    }
    ++given;
  }
  return split;
}

std::string mask_text(std::uint64_t mask) {
  return std::bitset<64>(mask).to_string() + " - counts : " + std::to_string(std::bitset<64>(mask).count());
}

void separate_processes_affinity(const std::string& names, int reserved) {
  if (!is_elevated()) {
    log_error << "Not running with administrative privileges, setting processes affinity will fail on system "
                 "processes.";
  } else if (reserved < 1) {
    log_info << "Administrative privileges granted, Restoring processes affinity to all Cores.";
  } else {
    log_info << "Administrative privileges granted, Separating processes affinity.";
  }
  const process_list_source list = list_source.load(std::memory_order_acquire);
  const std::vector<std::uint32_t> ids = list != nullptr ? list() : all_processes();
  if (ids.empty()) return;

  affinity_split split;
  if (reserved >= 1) {
    const core_count_source cores = cores_source.load(std::memory_order_acquire);
    const int n = cores != nullptr ? cores() : online_cores();
    log_info << "Num Cores reported : " << n;
    const affinity_split available = split_cores(n, 1);
    log_info << "Available Cores : " << mask_text(available.others | available.own);
    split = split_cores(n, reserved);
    log_info << "Process Affinity : " << mask_text(split.others);
    log_info << names << " Affinity : " << mask_text(split.own);
  }
  for (std::uint32_t id : ids) {
    if (id == 0) continue;
    const std::string name = get_process_name(id);
    set_process_affinity(id, !name.empty() && name_matches(name, names) ? split.own : split.others);
  }
  log_info << "Affinity set to " << ids.size() << " processes.";
}

process_list_source set_process_list_source(process_list_source source) {
  return list_source.exchange(source, std::memory_order_acq_rel);
}

core_count_source set_core_count_source(core_count_source source) {
  return cores_source.exchange(source, std::memory_order_acq_rel);
}

}  // namespace ulra::system
