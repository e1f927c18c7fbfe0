#pragma once
// Creating, copying, moving, removing and finding folders and files.
//
// Links: copy, move and remove never follow a symbolic link below the folder
// they were given. A link met inside a tree is copied as a link, moved as a
// link and removed as a link; what it points to is never read, changed or
// deleted. Removing the empty path or the root folder ("/", however written)
// is refused.
//
// Copies never leave a half-written destination: a file is copied into a
// temporary file beside the destination, flushed to the disk and then renamed
// over it, so an existing destination keeps its old content when the copy
// fails (a full disk, a read error).
//
// Nothing here logs; results say what happened. `find_file_recursive` alone
// lets the file-system library's errors through as exceptions (a root whose
// status cannot be read, a walk that cannot go on).
//
// Thread safety: no state; several workers may call these at once on
// different paths.

#include <cstdint>
#include <string>
#include <vector>

namespace ulra::system {

struct make_directory_result {
  std::int32_t code = 0;  // 0 created, 1 already there, 2 not created
  std::string message;    // empty for code 0, otherwise the failure text
};

// One folder; its parent must exist.
make_directory_result make_directory(const std::string& path);
// With `recursive`, every missing folder along the path.
make_directory_result make_directory(const std::string& path, bool recursive);

// The components of a path, "\" and "/" both separating, empty pieces
// dropped; a leading separator gives the first component "/".
std::vector<std::string> split_path(const std::string& path);

// True when the destination was newly created and every entry was copied.
// Copying goes on into an existing destination (the result is then false).
bool copy_directory(const std::string& source, const std::string& destination);
// Creates the destination's parent folder (one level) when missing; true when
// every byte arrived. The destination is replaced only by a complete copy.
bool copy_file(const std::string& source, const std::string& destination);
// Renames, or copies and deletes the source; an existing destination is
// replaced. The source stays when the copy failed.
bool move_file(const std::string& source, const std::string& destination);
// Every file below the source lands directly in the destination, then each
// emptied sub-folder is moved there under its own name. True when every entry
// was moved.
bool move_folder_contents(const std::string& source, const std::string& destination);
// Full path of the first entry below `root` named `name` whose kind matches
// `mask` (folders: the folder bit 2, files: mask & 9); empty when none. Linked
// folders are entered only with `follow_links`, never deeper than 64 levels.
std::string find_file_recursive(const std::string& root, const std::string& name, std::uint32_t mask,
                                bool follow_links, bool ignore_case);
// Without `recursive` the folder must be empty. A missing folder counts as
// removed (true); a folder that exists but cannot be read is not (false). A
// link given as the folder is removed as a link.
bool remove_directory(const std::string& folder, bool recursive);
bool remove_file(const std::string& path);
// Fails when the new path exists; a file is also moved to another file
// system.
bool rename_file(const std::string& existing_path, const std::string& new_path);

}  // namespace ulra::system
