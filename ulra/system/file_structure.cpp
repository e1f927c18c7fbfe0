#include "ulra/system/file_structure.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "ulra/string_utils.h"

namespace ulra::system {
namespace {

std::atomic<std::int32_t> next_id{0};

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t epoch_difference_s = 11644473600LL;

struct entry_info {
  std::uint32_t kind = 0;
  bool is_folder = false;
  bool is_link = false;
  std::uint64_t size = 0;
  std::uint64_t creation = 0, last_write = 0, last_access = 0;
};

std::uint64_t file_time(const struct statx_timestamp& t) {
  return to_file_time(t.tv_sec, t.tv_nsec);
}

// Reads an entry relative to `dir_fd` (AT_FDCWD for a path). A link is
// described by what it points to; a dangling link by the link itself.
bool read_entry(int dir_fd, const char* name, entry_info& info) {
  struct statx st {};
  const unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;
  if (::statx(dir_fd, name, AT_SYMLINK_NOFOLLOW, wanted, &st) != 0) return false;
  info.is_link = S_ISLNK(st.stx_mode);
  if (info.is_link) {
    struct statx target {};
    if (::statx(dir_fd, name, 0, wanted, &target) == 0) st = target;
  }
  const mode_t mode = st.stx_mode;
  info.is_folder = S_ISDIR(mode);
  if (S_ISDIR(mode))
    info.kind = kind_folder;
  else if (S_ISREG(mode) || S_ISLNK(mode))
    info.kind = kind_archive | kind_normal;
  else
    info.kind = kind_system;
  if (name[0] == '.') info.kind |= kind_hidden;
  info.size = info.is_folder ? 0 : st.stx_size;
  info.last_write = file_time(st.stx_mtime);
  info.last_access = file_time(st.stx_atime);
  info.creation = (st.stx_mask & STATX_BTIME) ? file_time(st.stx_btime) : info.last_write;
  return true;
}

// What the file browser shows for a file: "<EXT> File", or "File".
std::string file_type_name(const std::string& name) {
  std::string extension = string_utils::get_extension(name);
  if (extension.size() <= 1 || extension.size() == name.size()) return "File";
  std::string upper = extension.substr(1);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper + " File";
}

std::string last_component(const std::string& path) {
  const std::size_t at = string_utils::find_last_separator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

std::uint64_t to_file_time(std::int64_t seconds, std::int64_t nanoseconds) {
  const std::int64_t ticks = (seconds + epoch_difference_s) * 10'000'000 + nanoseconds / 100;
  return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

file_structure::file_structure() : id_(next_id.fetch_add(1, std::memory_order_relaxed)) {}

file_structure::file_structure(std::string name, std::string path, bool is_folder, std::uint64_t creation_time,
                               std::uint64_t last_write_time, std::string type_name, std::uint64_t size,
                               std::uint64_t last_access_time)
    : name_(std::move(name)),
      path_(std::move(path)),
      id_(next_id.fetch_add(1, std::memory_order_relaxed)),
      is_folder_(is_folder),
      creation_time_(creation_time),
      last_write_time_(last_write_time),
      last_access_time_(last_access_time),
      size_(size),
      type_name_(std::move(type_name)) {}

file_structure& file_structure::operator=(file_structure&& other) noexcept {
  children_ = std::move(other.children_);
  name_ = std::move(other.name_);
  path_ = std::move(other.path_);
  type_name_ = std::move(other.type_name_);
  id_ = other.id_;
  is_folder_ = other.is_folder_;
  creation_time_ = other.creation_time_;
  last_write_time_ = other.last_write_time_;
  last_access_time_ = other.last_access_time_;
  size_ = other.size_;
  return *this;
}

void file_structure::add_child(pointer child) {
  if (child) children_.push_back(std::move(child));
}

void file_structure::insert_child(pointer child, std::size_t index) {
  if (!child || index > children_.size()) return;
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

std::vector<file_structure::pointer> file_structure::get_sub_folders() const {
  std::vector<pointer> folders;
  for (const pointer& c : children_)
    if (c->is_folder_) folders.push_back(c);
  return folders;
}

std::int64_t file_structure::count_entries() const {
  std::int64_t n = 0;
  for (const pointer& c : children_) n += 1 + c->count_entries();
  return n;
}

std::uint64_t file_structure::count_folders() const {
  std::uint64_t n = 0;
  for (const pointer& c : children_)
    if (c->is_folder_) n += 1 + c->count_folders();
  return n;
}

file_structure::pointer file_structure::find_by_id(std::int32_t id) const {
  for (const pointer& c : children_) {
    if (c->id_ == id) return c;
    if (pointer found = c->find_by_id(id)) return found;
  }
  return nullptr;
}

void file_structure::remove_child(const pointer& child) {
  if (!child) return;
  const std::int32_t id = child->id_;
  children_.erase(std::remove_if(children_.begin(), children_.end(), [id](const pointer& c) { return c->id_ == id; }),
                  children_.end());
}

std::string file_structure::get_full_path() const {
  return is_folder_ ? path_ : string_utils::join_path(path_, name_);
}

std::string file_structure::get_size_text() const {
  static const char* const units[] = {" kB", " MB", " GB", " TB"};
  double value = static_cast<double>(static_cast<float>(size_) / 1024.0f);
  std::size_t unit = 0;
  while (value > 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%s", value, units[unit]);
  return text;
}

timing::date_time file_structure::get_creation_date() const {
  return timing::date_time::from_file_time(creation_time_);
}

timing::date_time file_structure::get_last_write_date() const {
  return timing::date_time::from_file_time(last_write_time_);
}

void file_structure::list_folder(pointer& target, const std::string& folder, int depth, std::uint32_t mask,
                                 bool flatten, bool include_hidden) {
  if (!target || depth == 0) return;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    list_network_shares(target, folder);
    if (target->count_entries() == 0) std::cout << "No files found" << std::endl;
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = string_utils::to_lower(a), lb = string_utils::to_lower(b);
    return la != lb ? la < lb : a < b;
  });
  const int dir_fd = ::dirfd(dir);
  for (const std::string& name : names) {
    entry_info info;
    if (!read_entry(dir_fd, name.c_str(), info)) continue;  // vanished since it was read
    if ((info.kind & mask) == 0 || (info.kind & kind_system)) continue;
    if ((info.kind & kind_hidden) && !include_hidden) continue;
    if (info.is_folder) {
      auto node = std::make_shared<file_structure>(name, string_utils::join_path(folder, name), true, info.creation,
                                                   info.last_write, "File folder", 0, info.last_access);
      // A linked folder is listed but not entered: the listing stays inside
      // the folder it was given, and link cycles cannot make it loop.
      if (!info.is_link) {
        pointer& inner = flatten ? target : node;
        list_folder(inner, node->path_, depth - 1, mask, flatten, false);
      }
      target->add_child(std::move(node));
    } else {
      target->add_child(std::make_shared<file_structure>(name, folder, false, info.creation, info.last_write,
                                                         file_type_name(name), info.size, info.last_access));
    }
  }
  ::closedir(dir);
}

void file_structure::list_network_shares(pointer& /*target*/, const std::string& /*server*/) {}

bool get_folder_structure(const std::string& path, file_structure& out) {
  const std::string name = last_component(path);
  if (name.empty() || name[0] == '.') return false;
  entry_info info;
  if (!read_entry(AT_FDCWD, path.c_str(), info) || !info.is_folder) return false;
  out = file_structure(name, path, true, info.creation, info.last_write, "File folder", 0, info.last_access);
  return true;
}

bool get_path_structure(const std::string& path, file_structure& out) {
  entry_info info;
  if (path.empty() || !read_entry(AT_FDCWD, path.c_str(), info)) return false;
  if (info.is_folder) return get_folder_structure(path, out);
  std::string parent;
  string_utils::get_parent_folder(path, parent);
  out = file_structure(string_utils::remove_extension(path, true), parent, false, info.creation, info.last_write,
                       "file", info.size, info.last_access);
  return true;
}

bool is_folder_empty(const std::string& path) {
  entry_info info;
  if (path.empty() || !read_entry(AT_FDCWD, path.c_str(), info) || !info.is_folder) return false;
  auto node = std::make_shared<file_structure>();
  file_structure::list_folder(node, path, 1, kind_files_and_folders, false, false);
  return node->num_children() == 0;
}

timing::date_time get_creation_date(const std::string& path) {
  file_structure node;
  return get_path_structure(path, node) ? node.get_creation_date() : timing::date_time();
}

timing::date_time get_last_write_date(const std::string& path) {
  file_structure node;
  return get_path_structure(path, node) ? node.get_last_write_date() : timing::date_time();
}

std::uint64_t get_file_size(const std::string& path) {
  file_structure node;
  return get_path_structure(path, node) ? node.get_size() : 0;
}

std::uint64_t get_last_write_time(const std::string& path) {
  file_structure node;
  return get_path_structure(path, node) ? node.get_last_write_time() : 0;
}

}  // namespace ulra::system
