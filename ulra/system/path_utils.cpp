#include "ulra/system/path_utils.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <mutex>

#include "ulra/string_utils.h"

namespace ulra::system {

std::string get_executable_path() {
  static const std::string path = [] {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }();
  return path;
}

std::string get_executable_directory() {
  static const std::string folder = string_utils::get_folder(get_executable_path());
  return folder;
}

const std::string& zip_extension() {
  static const std::string text = ".zip";
  return text;
}

const std::string& unc_prefix() {
  static const std::string text = "\\\\";
  return text;
}

bool file_exists_no_check(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::FILE* open_file(const std::string& path, const std::string& mode) {
  const std::string with_cloexec = mode.find('e') == std::string::npos ? mode + "e" : mode;
  return std::fopen(path.c_str(), with_cloexec.c_str());
}

std::string read_stream_text(std::istream& is) {
  std::string text;
  char block[4096];
  for (;;) {
    is.read(block, sizeof block);
    text.append(block, static_cast<std::size_t>(is.gcount()));
    if (!is) break;
  }
  return text;
}

double get_disk_free_space(const std::string& path) {
  struct statvfs vfs {};
  if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0) return 0.0;
  return static_cast<double>(static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize);
}

double get_disk_total_space(const std::string& path) {
  struct statvfs vfs {};
  if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0) return 0.0;
  return static_cast<double>(static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize);
}

std::uint64_t get_sector_size(const std::string& /*drive*/) {
  return sector_size;
}

}  // namespace ulra::system
