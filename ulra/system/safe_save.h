#pragma once
// Saving a file without losing the previous good copy.
//
//   bool ok = ulra::system::save_file_safely(path, [&](std::ostream& os) { os << text; });
//
// The writer fills a temporary file beside `path` ("<path>.tmp"); only once
// it is complete and flushed does it replace the file, so a crash or a full
// disk leaves either the old file or the new one, never half of one. Missing
// folders are created. On any failure the old file is untouched, the
// temporary file is removed and the result is false; reporting is the
// caller's (it knows what the file is).

#include <functional>
#include <iosfwd>
#include <string>

namespace ulra::system {

bool save_file_safely(const std::string& path, const std::function<void(std::ostream&)>& write);

}  // namespace ulra::system
