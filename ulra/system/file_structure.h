#pragma once
// An in-memory tree of folders and files, filled by listing folders.
//
//   auto root = std::make_shared<ulra::system::file_structure>();
//   ulra::system::file_structure::list_folder(root, "/media/show", 1, ulra::system::kind_files_and_folders,
//                                             false, false);
//
// A node holds its name, where it lives (a folder node: its own full path; a
// file node: the folder that contains it), its three file times as Windows
// file times (100 ns units since 1601-01-01 UTC, what saved data and the
// file browser compare), its size, a type text for display and its children.
// Nodes are owned through shared pointers; ids come from one process-wide
// atomic counter and are never reused during a run.
//
// Listing only appends, in name order (byte-wise after ASCII lower-casing, as
// the file browser always showed it); nothing is cached or watched. Entries
// are matched against a kind mask: regular files count as archive and normal
// (1 | 8), folders as folder (2), names starting with "." as hidden (4);
// sockets, devices and FIFOs are system entries (16) and never listed. A
// symbolic link is listed as what it points to, but a linked folder is never
// entered: a listing stays inside the folder it was given and cannot loop.
//
// Nothing here throws or logs, except the console line "No files found" that
// a listing of a folder it cannot open prints into an empty tree.
//
// Thread safety: a tree is built and read by one thread at a time; listings
// of different trees may run on any threads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ulra/timing/date_time.h"

namespace ulra::system {

// Entry kinds; listings take a mask of them.
enum file_kind : std::uint32_t {
  kind_archive = 1,
  kind_folder = 2,
  kind_hidden = 4,
  kind_normal = 8,
  kind_system = 16,
};
inline constexpr std::uint32_t kind_files_and_folders = kind_archive | kind_folder | kind_normal;  // 11
inline constexpr std::uint32_t kind_files = kind_archive | kind_normal;                            // 9

class file_structure {
 public:
  using pointer = std::shared_ptr<file_structure>;

  // An empty folder node.
  file_structure();
  file_structure(std::string name, std::string path, bool is_folder, std::uint64_t creation_time,
                 std::uint64_t last_write_time, std::string type_name, std::uint64_t size,
                 std::uint64_t last_access_time);
  file_structure(const file_structure&) = delete;
  file_structure& operator=(const file_structure&) = delete;
  // Takes over the other's children and texts; copies its id, flag, times
  // and size.
  file_structure& operator=(file_structure&& other) noexcept;

  std::vector<pointer> get_children() const { return children_; }
  std::size_t num_children() const { return children_.size(); }
  // A null pointer is ignored.
  void add_child(pointer child);
  // Before the child at `index`; `index` equal to the count appends; a larger
  // index or a null pointer does nothing.
  void insert_child(pointer child, std::size_t index);
  std::vector<pointer> get_sub_folders() const;
  // All nodes below this one.
  std::int64_t count_entries() const;
  // Folder nodes below this one, not looking below file nodes.
  std::uint64_t count_folders() const;
  // Depth first, children in order; empty when no node below has the id.
  pointer find_by_id(std::int32_t id) const;
  // Removes the child whose id equals the given node's id.
  void remove_child(const pointer& child);

  // `path_` for a folder, `path_` joined with `name_` for a file.
  std::string get_full_path() const;
  // The size in kB, MB, GB or TB with one decimal ("1.5 MB"); starts at kB.
  std::string get_size_text() const;
  timing::date_time get_creation_date() const;
  timing::date_time get_last_write_date() const;

  std::int32_t get_id() const { return id_; }
  const std::string& get_name() const { return name_; }
  const std::string& get_path() const { return path_; }
  bool is_folder() const { return is_folder_; }
  std::uint64_t get_creation_time() const { return creation_time_; }
  std::uint64_t get_last_write_time() const { return last_write_time_; }
  std::uint64_t get_last_access_time() const { return last_access_time_; }
  std::uint64_t get_size() const { return size_; }
  const std::string& get_type_name() const { return type_name_; }

  // Appends the entries of `folder` matching `mask` to `target` (or, with
  // `flatten`, every descendant to `target`, each folder after its own
  // contents). `depth` counts levels: 1 lists the direct entries only; a
  // negative depth lists the whole tree. Hidden entries only at the top level
  // and only with `include_hidden`. A folder that cannot be opened adds
  // nothing and prints "No files found" when the target tree is still empty.
  static void list_folder(pointer& target, const std::string& folder, int depth, std::uint32_t mask, bool flatten,
                          bool include_hidden);
  // Windows network shares have no counterpart here: adds nothing.
  static void list_network_shares(pointer& target, const std::string& server);

 private:
  std::vector<pointer> children_;
  std::string name_;
  std::string path_;
  std::int32_t id_;
  bool is_folder_ = true;
  std::uint64_t creation_time_ = 0;
  std::uint64_t last_write_time_ = 0;
  std::uint64_t last_access_time_ = 0;
  std::uint64_t size_ = 0;
  std::string type_name_;
};

// A folder node for an existing folder that is not hidden; false (out
// unchanged) otherwise, also for a path ending with a separator.
bool get_folder_structure(const std::string& path, file_structure& out);
// A folder: as `get_folder_structure`. Anything else that exists: a file node
// with the name (extension kept), the parent folder, times, size and type
// "file". False (out unchanged) when the path does not exist.
bool get_path_structure(const std::string& path, file_structure& out);
// True when the folder exists and a one-level listing (files and folders, no
// hidden entries) finds nothing.
bool is_folder_empty(const std::string& path);

// From `get_path_structure`: a default date, 0 and 0 for a missing path.
timing::date_time get_creation_date(const std::string& path);
timing::date_time get_last_write_date(const std::string& path);
std::uint64_t get_file_size(const std::string& path);
std::uint64_t get_last_write_time(const std::string& path);

// Windows file time (100 ns units since 1601-01-01 UTC) of a time since the
// Unix epoch.
std::uint64_t to_file_time(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace ulra::system
