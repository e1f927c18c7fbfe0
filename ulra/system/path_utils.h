#pragma once
// Small answers about the executable, paths and volumes, and reading a
// stream whole.
//
// Nothing here logs or throws: failures give null, false, 0.0 or an empty
// text. The two executable caches are filled once (thread-safe); everything
// else keeps no state and may run on any thread.

#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>

namespace ulra::system {

// Unbuffered file I/O works in multiples of this many bytes.
inline constexpr std::uint64_t sector_size = 4096;

// Full path of the running program (/proc/self/exe), and its folder without a
// trailing separator.
std::string get_executable_path();
std::string get_executable_directory();

// ".zip": the extension the product gives archives.
const std::string& zip_extension();
// Two backslashes: the start of a UNC path in saved data from Windows systems.
const std::string& unc_prefix();

// True when the path names an existing entry that is not a folder.
bool file_exists_no_check(const std::string& path);

// fopen with the close-on-exec flag added; null on failure. The caller closes
// the file.
std::FILE* open_file(const std::string& path, const std::string& mode);

// Every remaining byte of the stream, read in 4096-byte blocks.
std::string read_stream_text(std::istream& is);

// Bytes available to the calling user, and total bytes, of the file system
// holding `path` (statvfs); 0.0 on failure.
double get_disk_free_space(const std::string& path);
double get_disk_total_space(const std::string& path);

// Always 4096; the drive text is not examined.
std::uint64_t get_sector_size(const std::string& drive);

}  // namespace ulra::system
