#include "ulra/system/file_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "ulra/string_utils.h"
#include "ulra/system/error_text.h"
#include "ulra/system/file_structure.h"

namespace ulra::system {
namespace {

namespace fs = std::filesystem;

struct fd_guard {
  int fd = -1;
  explicit fd_guard(int f) : fd(f) {}
  ~fd_guard() {
    if (fd >= 0) ::close(fd);
  }
  fd_guard(const fd_guard&) = delete;
  fd_guard& operator=(const fd_guard&) = delete;
};

bool same_entry(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool write_all(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies every byte from `in` to `out`, in the kernel where it can.
bool copy_bytes(int in, int out) {
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
    return false;
  }
  std::unique_ptr<char[]> buffer(new char[1 << 20]);
  for (;;) {
    const ssize_t n = ::read(in, buffer.get(), 1 << 20);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!write_all(out, buffer.get(), static_cast<std::size_t>(n))) return false;
  }
}

bool is_link(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Makes a link at `destination` that says what the link at `source` says.
bool copy_link(const std::string& source, const std::string& destination) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(source.c_str(), target, sizeof target - 1);
  if (n < 0) return false;
  target[n] = '\0';
  return ::symlink(target, destination.c_str()) == 0;
}

// Moves a link itself, never what it points to.
bool move_link(const std::string& source, const std::string& destination) {
  if (::rename(source.c_str(), destination.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  return copy_link(source, destination) && ::unlink(source.c_str()) == 0;
}

// Removes everything inside the open folder `dir_fd` without following any
// link; the folder itself stays.
bool remove_contents(int dir_fd) {
  const int walk_fd = ::dup(dir_fd);
  if (walk_fd < 0) return false;
  DIR* dir = ::fdopendir(walk_fd);
  if (!dir) {
    ::close(walk_fd);
    return false;
  }
  bool ok = true;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = ok && errno == ENOENT;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      fd_guard sub(::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      const bool emptied = sub.fd >= 0 && remove_contents(sub.fd);
      ok = ok && emptied && ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0;
    } else {
      ok = ok && ::unlinkat(dir_fd, name.c_str(), 0) == 0;
    }
  }
  ::closedir(dir);
  return ok;
}

bool is_root_folder(const std::string& folder) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder, ec);
  if (ec) return false;
  if (absolute.lexically_normal() == "/") return true;
  const fs::path canonical = fs::weakly_canonical(absolute, ec);
  return !ec && canonical == "/";
}

}  // namespace

make_directory_result make_directory(const std::string& path) {
  if (path.empty()) return {2, "make_directory : empty path"};
  const std::string prefix = "make directory for path " + path + " failed ";
  if (::mkdir(path.c_str(), 0777) == 0) return {0, std::string()};
  const int error = errno;
  if (error == EEXIST) return {1, prefix + "path already exists"};
  if (error == ENOENT) return {2, prefix + "path not found"};
  return {2, prefix + "with error (" + error_text(static_cast<std::uint32_t>(error)) + ")"};
}

make_directory_result make_directory(const std::string& path, bool recursive) {
  if (!recursive || path.empty()) return make_directory(path);
  make_directory_result result;
  std::string accumulated;
  for (const std::string& component : split_path(path)) {
    accumulated = component == "/" ? std::string("/") : accumulated + component + "/";
    struct stat st {};
    if (::stat(accumulated.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    result = make_directory(accumulated);
    if (result.code == 2) break;
  }
  return result;
}

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> components;
  if (path.empty()) return components;
  if (path[0] == '/' || path[0] == '\\') components.emplace_back("/");
  for (std::string& piece : string_utils::split(string_utils::replace_all(path, "\\", "/"), '/'))
    components.push_back(std::move(piece));
  return components;
}

bool copy_directory(const std::string& source, const std::string& destination) {
  bool ok = make_directory(destination).code == 0;
  DIR* dir = ::opendir(source.c_str());
  if (!dir) return ok;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string from = string_utils::join_path(source, name);
    const std::string to = string_utils::join_path(destination, name);
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) {
      ok = false;
      continue;
    }
    if (S_ISLNK(st.st_mode))
      ok = copy_link(from, to) && ok;
    else if (S_ISDIR(st.st_mode))
      ok = copy_directory(from, to) && ok;
    else if (S_ISREG(st.st_mode))
      ok = copy_file(from, to) && ok;
    else
      ok = false;  // FIFOs, sockets and devices are not copied
  }
  ::closedir(dir);
  return ok;
}

bool copy_file(const std::string& source, const std::string& destination) {
  std::string parent;
  if (string_utils::get_parent_folder(destination, parent)) make_directory(parent);
  if (same_entry(source, destination)) return false;
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  fd_guard in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  ::fcntl(in.fd, F_SETFL, 0);

  const std::size_t slash = destination.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
  std::string temporary = folder + "." + name + ".XXXXXX";
  fd_guard out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (out.fd < 0) return false;
  const bool ok = copy_bytes(in.fd, out.fd) && ::fchmod(out.fd, st.st_mode & 07777) == 0 && ::fsync(out.fd) == 0 &&
                  ::close(out.fd) == 0;
  out.fd = -1;
  if (!ok || ::rename(temporary.c_str(), destination.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool move_file(const std::string& source, const std::string& destination) {
  if (rename_file(source, destination)) return true;
  if (!copy_file(source, destination)) return false;
  ::unlink(source.c_str());
  return true;
}

bool move_folder_contents(const std::string& source, const std::string& destination) {
  auto root = std::make_shared<file_structure>("dir", source, true, 0, 0, std::string(), 0, 0);
  file_structure::list_folder(root, source, -1, kind_files_and_folders, true, false);
  bool ok = true;
  for (const file_structure::pointer& node : root->get_children()) {
    const std::string target = string_utils::join_path(destination, node->get_name());
    remove_file(target);
    const std::string from = node->get_full_path();
    bool moved = false;
    if (is_link(from)) {
      moved = move_link(from, target);
    } else if (rename_file(from, target)) {
      moved = true;
    } else if (copy_file(from, target)) {
      ::unlink(from.c_str());
      moved = true;
    }
    ok = ok && moved;
  }
  return ok;
}

std::string find_file_recursive(const std::string& root, const std::string& name, std::uint32_t mask,
                                bool follow_links, bool ignore_case) {
  const fs::path start = fs::absolute(root);
  std::error_code ec;
  const fs::file_status status = fs::status(start, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("find_file_recursive", start, ec);
  if (!fs::is_directory(status)) return std::string();
  auto options = fs::directory_options::skip_permission_denied;
  if (follow_links) options |= fs::directory_options::follow_directory_symlink;
  const std::string wanted = ignore_case ? string_utils::to_lower(name) : name;
  for (auto it = fs::recursive_directory_iterator(start, options); it != fs::recursive_directory_iterator(); ++it) {
    // Linked folders can form cycles; no real tree is this deep.
    if (it.depth() >= 64) it.disable_recursion_pending();
    std::error_code entry_ec;
    const bool folder = it->is_directory(entry_ec);
    // Folders only when the folder bit is asked for: mask 9 (plain files)
    // never answers a folder.
    const bool candidate = folder ? (mask & kind_folder) != 0 : (mask & 9) != 0;
    if (!candidate) continue;
    const std::string element = it->path().filename().string();
    if (ignore_case ? string_utils::to_lower(element) == wanted : element == wanted) return it->path().string();
  }
  return std::string();
}

bool remove_directory(const std::string& folder, bool recursive) {
  if (folder.empty() || is_root_folder(folder)) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISLNK(st.st_mode)) return ::unlink(folder.c_str()) == 0;
  if (!S_ISDIR(st.st_mode)) return false;
  if (recursive) {
    fd_guard dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0) return false;
    const bool emptied = remove_contents(dir.fd);
    return ::rmdir(folder.c_str()) == 0 && emptied;
  }
  return ::rmdir(folder.c_str()) == 0;
}

bool remove_file(const std::string& path) {
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool rename_file(const std::string& existing_path, const std::string& new_path) {
  if (::renameat2(AT_FDCWD, existing_path.c_str(), AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE) == 0) return true;
  const int error = errno;
  struct stat st {};
  if (error == EINVAL && ::lstat(new_path.c_str(), &st) != 0) {
    // A file system without RENAME_NOREPLACE.
    return ::rename(existing_path.c_str(), new_path.c_str()) == 0;
  }
  if (error != EXDEV || ::lstat(new_path.c_str(), &st) == 0) return false;
  if (::lstat(existing_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return copy_file(existing_path, new_path) && ::unlink(existing_path.c_str()) == 0;
}

}  // namespace ulra::system
