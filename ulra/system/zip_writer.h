#pragma once
// A writer of ZIP archives (PKWARE APPNOTE, single disk, no ZIP64): the
// product's archive export packs a list of files into one archive.
//
//   bool ok = ulra::system::write_zip(ulra::system::zip_settings(), "/shows/backup.zip", paths);
//
// Sources are taken once each, in ascending byte order of their paths; each
// is read for its CRC-32, compressed as raw deflate (zlib, default memory
// level) and written as a local entry; the central directory and the end
// record follow. The archive is built in a temporary file beside the target
// and replaces it only when complete, so a failed export never costs the
// previous archive.
//
// Entry names are relative: a drive ("C:\"), leading separators, "." and ".."
// are dropped and "\" becomes "/", so no archive tool extracts an entry
// outside the folder it extracts into. A file that cannot be read is left out
// (a warning names it). Files or archives beyond 4 GiB and more than 65535
// entries do not fit this format: the export fails with an error naming the
// file, and the previous archive stays.
//
// Memory: a compressed file is held in memory up to 64 MiB; a larger one is
// compressed a second time straight into the archive.
//
// Runs on the calling thread and blocks it until the archive is written.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "ulra/timing/date_time.h"

namespace ulra::system {

struct zip_settings {
  std::int32_t method_ = 8;  // 8 deflate (every caller), 0 stored
};

struct zip_entry {
  zip_entry(const std::string& path, std::int32_t method);

  std::string name_;
  std::string path_;
  timing::date_time stamp_;  // always the default stamp: DOS date 545, time 0
  std::uint32_t crc_ = 0;
  std::uint32_t compressed_size_ = 0;
  std::uint32_t uncompressed_size_ = 0;
  std::uint32_t local_header_offset_ = 0;
  std::int32_t method_ = 8;
};

// True when the archive was written completely.
bool write_zip(const zip_settings& settings, const std::string& archive_path, const std::vector<std::string>& paths);

// The stored name of a source path: relative, "/"-separated, without "." or
// ".." components; the file name when nothing else is left.
std::string zip_entry_name(const std::string& path);

// Reads the source, fills in the entry and writes its local header and data
// at the archive's position (`tellp`). False when the source cannot be read,
// does not fit the format or the archive failed.
bool write_zip_local_entry(zip_entry& entry, std::ostream& archive);
// True when the archive is still good afterwards.
bool write_zip_central_record(const zip_entry& entry, std::ostream& archive);

// Raw deflate of the whole input (from its beginning) appended to `out`;
// zlib's result code (0 on success).
int compress_stream(std::istream& in, std::string& out, int level, std::size_t chunk_size = 16384);
// CRC-32 of the whole input, from its beginning.
std::uint32_t crc32_stream(std::istream& in);

}  // namespace ulra::system
