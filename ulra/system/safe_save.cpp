#include "ulra/system/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <streambuf>

#include "ulra/system/error_text.h"

namespace ulra::system {
namespace {

// An output buffer over a file descriptor that checks every write: a short or
// failed write sets `error` and fails the stream from then on.
class checked_file_buffer : public std::streambuf {
 public:
  explicit checked_file_buffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

  int error() const { return error_; }

 protected:
  int_type overflow(int_type ch) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }

  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    if (error_ != 0) return false;
    const char* p = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        return false;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return true;
  }

  int fd_;
  int error_ = 0;
  char buffer_[64 * 1024];
};

status_t failure(int code, const std::string& what, const std::string& path) {
  return status_t(code, what + " " + path + " : " + error_text(static_cast<std::uint32_t>(code)));
}

// Moves the file at `path` to the first free name of "<path>.bad",
// "<path>.bad.1" ... "<path>.bad.99" without replacing anything there.
// Returns 0 and the name taken ("" when there was no file to move), or an
// errno value.
int move_to_bad_copy(const std::string& path, std::string& taken) {
  taken.clear();
  for (int i = 0; i < 100; ++i) {
    const std::string name = i == 0 ? bad_copy_path(path) : bad_copy_path(path) + "." + std::to_string(i);
    int rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace flag: check, then rename.
      struct stat st {};
      if (::lstat(name.c_str(), &st) == 0) continue;
      rc = ::rename(path.c_str(), name.c_str());
    }
    if (rc == 0) {
      taken = name;
      return 0;
    }
    if (errno == ENOENT) return 0;  // nothing left to keep: another save took it
    if (errno != EEXIST && errno != ENOTEMPTY) return errno;
  }
  return EEXIST;
}

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems refuse to flush a folder (EINVAL); the rename has
  // happened either way, so that is no failure of the save.
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string bad_copy_path(const std::string& path) {
  return path + ".bad";
}

status_t save_file_safely(const std::string& path, const std::function<void(std::ostream&)>& write,
                          existing_file existing) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

  std::string temp = path + ".tmp.XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failure(errno, "cannot create a temporary file for", path);

  // The mode of the file being replaced, so a save never widens or narrows
  // who may read it; mkstemp's 0600 otherwise.
  mode_t mode = 0644;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;

  int error = 0;
  const char* step = "cannot write";
  try {
    checked_file_buffer buffer(fd);
    std::ostream out(&buffer);
    write(out);
    out.flush();
    if (buffer.error() != 0) {
      error = buffer.error();
    } else if (!out) {
      error = EIO;  // the writer failed the stream itself
    }
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (error == 0 && ::fchmod(fd, mode) != 0) {
    error = errno;
    step = "cannot set the mode of";
  }
  if (error == 0 && ::fsync(fd) != 0) {
    error = errno;
    step = "cannot flush";
  }
  if (::close(fd) != 0 && error == 0) {
    error = errno;
    step = "cannot close";
  }
  if (error != 0) {
    ::unlink(temp.c_str());
    return failure(error, step, path);
  }

  std::string bad_copy;
  if (existing == existing_file::keep_as_bad) {
    if (const int moved = move_to_bad_copy(path, bad_copy); moved != 0) {
      ::unlink(temp.c_str());
      return failure(moved, "cannot keep the unreadable file as a .bad copy:", path);
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    // Put the unreadable file back where it was, unless something new is there.
    if (!bad_copy.empty()) ::renameat2(AT_FDCWD, bad_copy.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    return failure(error, "cannot replace", path);
  }
  sync_folder(folder);
  return status_t(0, bad_copy.empty() ? std::string() : "the unreadable file was kept as " + bad_copy);
}

}  // namespace ulra::system
