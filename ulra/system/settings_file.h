#pragma once
// Reading a settings file safely: the one way every settings reader opens
// its file.
//
//   const auto file = ulra::system::read_settings_file(path, max_registry_bytes);
//   if (file.state == ulra::system::settings_file_state::missing) ... defaults, may be written
//   else if (!file.readable()) ... report file.problem(), run on defaults, never overwrite
//   else parse(file.text) ...
//
// The file is opened without blocking (O_NONBLOCK), so a FIFO or a device in
// its place cannot stall the caller; it is then checked to be a regular file
// and read whole, but never more than `max_bytes`: the bound is enforced while
// reading, so a file that grows meanwhile cannot make it hold more.
//
// A file that exists but cannot be read is not missing: the owner runs on its
// defaults and must not write over it until the operator changes a setting,
// and then saves with `existing_file::keep_as_bad` (safe_save.h) so the file
// is kept as "<name>.bad".
//
// `read_settings_file` is a pure function; any thread.

#include <cstddef>
#include <mutex>
#include <string>

#include "ulra/timing/report_throttle.h"

namespace ulra::system {

enum class settings_file_state {
  read,         // `text` holds the whole file
  missing,      // no file at the path
  unreadable,   // it exists but cannot be opened or read (permissions, a loop of links, an I/O error)
  not_regular,  // a folder, a FIFO, a device or a socket
  too_big,      // larger than the bound of its kind
};

struct settings_file {
  settings_file_state state = settings_file_state::missing;
  std::string text;
  int error = 0;              // the errno value, for `unreadable`
  std::size_t max_bytes = 0;  // the bound it was read with

  bool readable() const { return state == settings_file_state::read; }
  // What is wrong, for a report after the file's name: "is a folder or a
  // device, not a file", "cannot be read: err=13 (0xD) Permission denied",
  // "is larger than 1048576 bytes", "does not exist"; empty when read.
  std::string problem() const;
};

settings_file read_settings_file(const std::string& path, std::size_t max_bytes);

// One report per episode for a reader that reads its file again and again
// (the same fault would otherwise be reported at every read): a problem other
// than the last one starts a new episode and is due at once; the same one is
// due again once per throttle period. `due("")` (a sound read) ends the
// episode. Any thread.
class settings_file_reports {
 public:
  timing::report_throttle::decision due(const std::string& problem);

 private:
  std::mutex mutex_;
  std::string last_;  // guarded by mutex_
  timing::report_throttle throttle_;
};

}  // namespace ulra::system
