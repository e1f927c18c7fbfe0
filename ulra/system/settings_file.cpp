#include "ulra/system/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ulra/system/error_text.h"

namespace ulra::system {
namespace {

class fd_guard {
 public:
  explicit fd_guard(int fd) : fd_(fd) {}
  ~fd_guard() {
    if (fd_ >= 0) ::close(fd_);
  }
  fd_guard(const fd_guard&) = delete;
  fd_guard& operator=(const fd_guard&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string settings_file::problem() const {
  switch (state) {
    case settings_file_state::read:
      return {};
    case settings_file_state::missing:
      return "does not exist";
    case settings_file_state::unreadable:
      return "cannot be read: " + error_text(static_cast<std::uint32_t>(error));
    case settings_file_state::not_regular:
      return "is a folder or a device, not a file";
    case settings_file_state::too_big:
      return "is larger than " + std::to_string(max_bytes) + " bytes";
  }
  return {};
}

settings_file read_settings_file(const std::string& path, std::size_t max_bytes) {
  settings_file result;
  result.max_bytes = max_bytes;
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result.error = errno;
    result.state = errno == ENOENT ? settings_file_state::missing : settings_file_state::unreadable;
    return result;
  }
  fd_guard closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.error = errno;
    result.state = settings_file_state::unreadable;
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.state = settings_file_state::not_regular;
    return result;
  }
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    result.state = settings_file_state::too_big;
    return result;
  }
  // O_NONBLOCK means nothing for a regular file: the reads below block as
  // usual. The size may change meanwhile, so the bound is checked again for
  // every chunk; one byte past it is enough to know.
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      if (text.size() > max_bytes) {
        result.state = settings_file_state::too_big;
        return result;
      }
      text.resize(std::min(max_bytes + 1, text.size() * 2 + 4096));
    }
    const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;
      result.state = settings_file_state::unreadable;
      return result;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > max_bytes) {
    result.state = settings_file_state::too_big;
    return result;
  }
  text.resize(used);
  result.text = std::move(text);
  result.state = settings_file_state::read;
  return result;
}

timing::report_throttle::decision settings_file_reports::due(const std::string& problem) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (problem != last_) {
    throttle_.reset();
    last_ = problem;
  }
  if (problem.empty()) return {};
  return throttle_.due();
}

}  // namespace ulra::system
