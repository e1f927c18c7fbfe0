#pragma once
// Saving a file without losing the previous good copy.
//
//   ulra::status_t saved = ulra::system::save_file_safely(path, [&](std::ostream& os) { os << text; });
//   if (!saved.ok()) log_error << saved.message;
//
// The writer fills a temporary file of its own beside `path` (a unique name
// made by mkstemp, so two processes or threads saving the same file never
// share one). Every write is checked; the temporary file is flushed to the
// disk (fsync), given the mode of the file it replaces (0644 for a new one),
// and only then renamed over `path`; finally the folder is flushed, so the
// rename itself survives a power cut. A crash, a `kill -9`, a full disk or a
// second process saving at the same time leave either the old file or one
// complete new one, never a mix. Missing folders are created.
//
// On any failure the old file is untouched, the temporary file is removed
// and the result says what failed (code: the errno value, message: a text
// naming the file). Reporting is the caller's: it knows what the file is.
//
// `existing_file::keep_as_bad` is for a file that could not be read (a
// folder, a FIFO, a file that failed to parse): rather than being replaced,
// it is renamed to "<path>.bad" (or "<path>.bad.1" ... when that name is
// taken) once the new content is complete, so the operator can still recover
// what it held. The result's message then names where it went.
//
// Thread safety: any thread; concurrent saves of one path are safe (the last
// rename wins).

#include <functional>
#include <iosfwd>
#include <string>

#include "ulra/status.h"

namespace ulra::system {

enum class existing_file {
  replace,      // a sound file (or none): the new content replaces it
  keep_as_bad,  // an unreadable file: keep it under a ".bad" name first
};

status_t save_file_safely(const std::string& path, const std::function<void(std::ostream&)>& write,
                          existing_file existing = existing_file::replace);

// The name an unreadable file is kept under: "<path>.bad".
std::string bad_copy_path(const std::string& path);

}  // namespace ulra::system
