#include "ulra/system/zip_writer.h"

#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include "ulra/log_stream.h"
#include "ulra/string_utils.h"
#include "ulra/system/safe_save.h"

namespace ulra::system {
namespace {

constexpr std::uint64_t format_limit = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t max_entries = 65535;
constexpr std::size_t kept_in_memory = 64u << 20;
constexpr std::size_t chunk = 16384;

// Forwards to another stream's buffer and counts what passed, so `tellp`
// answers the archive offset over any output stream.
class counting_buffer : public std::streambuf {
 public:
  explicit counting_buffer(std::streambuf* target) : target_(target) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize written = target_->sputn(s, n);
    count_ += written;
    return written;
  }
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    if (traits_type::eq_int_type(target_->sputc(traits_type::to_char_type(ch)), traits_type::eof()))
      return traits_type::eof();
    ++count_;
    return ch;
  }
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    if (off == 0 && dir == std::ios_base::cur) return pos_type(count_);
    return pos_type(off_type(-1));
  }
  int sync() override { return target_->pubsync(); }

 private:
  std::streambuf* target_;
  std::streamsize count_ = 0;
};

void put16(std::ostream& os, std::uint32_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  os.write(b, 2);
}

void put32(std::ostream& os, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  os.write(b, 4);
}

std::uint32_t dos_time(const timing::date_time& t) {
  return static_cast<std::uint32_t>(((t.hour() * 64 + t.minute()) * 32 + t.second() / 2) & 0xFFFF);
}

std::uint32_t dos_date(const timing::date_time& t) {
  return static_cast<std::uint32_t>((t.year() * 512 + t.month() * 32 + t.day()) & 0xFFFF);
}

// The fields the local header and the central record share, from "version
// needed to extract" (2.0) to "extra field length" (none).
void put_shared_header(std::ostream& archive, const zip_entry& entry) {
  put16(archive, 20);
  put16(archive, 0);
  put16(archive, static_cast<std::uint32_t>(entry.method_));
  put16(archive, dos_time(entry.stamp_));
  put16(archive, dos_date(entry.stamp_));
  put32(archive, entry.crc_);
  put32(archive, entry.compressed_size_);
  put32(archive, entry.uncompressed_size_);
  put16(archive, static_cast<std::uint32_t>(entry.name_.size()));
  put16(archive, 0);
}

// Raw deflate (or a plain copy for method 0) of the whole input into `sink`,
// which answers false to stop; `crc` receives the CRC-32 of the input read, so
// the source is read once per pass. Returns zlib's code; Z_STREAM_ERROR when
// the sink stopped, Z_ERRNO when the input failed.
int encode(std::istream& in, int method, int level, std::size_t chunk_size,
           const std::function<bool(const char*, std::size_t)>& sink, std::uint32_t& crc) {
  in.clear();
  in.seekg(0);
  uLong running = crc32(0L, Z_NULL, 0);
  std::unique_ptr<char[]> input(new char[chunk_size]);
  if (method == 0) {
    while (in) {
      in.read(input.get(), static_cast<std::streamsize>(chunk_size));
      if (in.bad()) return Z_ERRNO;
      if (in.gcount() == 0) continue;
      running = crc32(running, reinterpret_cast<const Bytef*>(input.get()), static_cast<uInt>(in.gcount()));
      if (!sink(input.get(), static_cast<std::size_t>(in.gcount()))) return Z_STREAM_ERROR;
    }
    crc = static_cast<std::uint32_t>(running);
    return Z_OK;
  }
  std::unique_ptr<char[]> output(new char[chunk_size]);
  z_stream z{};
  // zlib's default memory level: the smallest one (1) emits a block every
  // 128 symbols and packs incompressible media at about 1 MB/s, larger than
  // it came in.
  int result = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  if (result != Z_OK) return result;
  int flush = Z_NO_FLUSH;
  do {
    in.read(input.get(), static_cast<std::streamsize>(chunk_size));
    if (in.bad()) {
      deflateEnd(&z);
      return Z_ERRNO;
    }
    z.next_in = reinterpret_cast<Bytef*>(input.get());
    z.avail_in = static_cast<uInt>(in.gcount());
    running = crc32(running, z.next_in, z.avail_in);
    flush = in.eof() ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(output.get());
      z.avail_out = static_cast<uInt>(chunk_size);
      result = deflate(&z, flush);
      const std::size_t produced = chunk_size - z.avail_out;
      if (produced > 0 && !sink(output.get(), produced)) {
        deflateEnd(&z);
        return Z_STREAM_ERROR;
      }
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  const int end = deflateEnd(&z);
  crc = static_cast<std::uint32_t>(running);
  return result == Z_STREAM_END ? end : result;
}

}  // namespace

zip_entry::zip_entry(const std::string& path, std::int32_t method)
    : name_(zip_entry_name(path)), path_(path), method_(method) {}

std::string zip_entry_name(const std::string& path) {
  std::string text = path;
  if (text.size() >= 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '/')) text = text.substr(3);
  std::string name;
  for (const std::string& part : string_utils::split(string_utils::replace_all(text, "\\", "/"), '/')) {
    if (part == "." || part == "..") continue;
    if (!name.empty()) name += '/';
    name += part;
  }
  return name.empty() ? std::string("unnamed") : name;
}

std::uint32_t crc32_stream(std::istream& in) {
  in.clear();
  in.seekg(0);
  uLong crc = crc32(0L, Z_NULL, 0);
  char block[chunk];
  while (in) {
    in.read(block, sizeof block);
    if (in.gcount() > 0) crc = crc32(crc, reinterpret_cast<const Bytef*>(block), static_cast<uInt>(in.gcount()));
  }
  return static_cast<std::uint32_t>(crc);
}

int compress_stream(std::istream& in, std::string& out, int level, std::size_t chunk_size) {
  std::uint32_t crc = 0;
  return encode(
      in, 8, level, chunk_size,
      [&out](const char* p, std::size_t n) {
        out.append(p, n);
        return true;
      },
      crc);
}

bool write_zip_local_entry(zip_entry& entry, std::ostream& archive) {
  struct stat st {};
  // Only regular files: opening a FIFO would block the export.
  if (::stat(entry.path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream source(entry.path_, std::ios::binary | std::ios::ate);
  if (!source) return false;
  const std::uint64_t length = static_cast<std::uint64_t>(source.tellg());
  const std::uint64_t offset = static_cast<std::uint64_t>(archive.tellp());
  if (length >= format_limit || offset >= format_limit) {
    log_error << "write_zip : " << entry.path_ << " does not fit a ZIP archive without ZIP64 (4 GiB)";
    archive.setstate(std::ios::failbit);
    return false;
  }
  entry.local_header_offset_ = static_cast<std::uint32_t>(offset);
  entry.uncompressed_size_ = static_cast<std::uint32_t>(length);

  // First pass: the CRC and the compressed size (and the data itself while it
  // is small).
  std::string data;
  std::uint64_t compressed = 0;
  const int first = encode(
      source, entry.method_, Z_DEFAULT_COMPRESSION, chunk,
      [&](const char* p, std::size_t n) {
        compressed += n;
        if (compressed <= kept_in_memory)
          data.append(p, n);
        else
          std::string().swap(data);
        return true;
      },
      entry.crc_);
  if (first != Z_OK || compressed >= format_limit) {
    log_error << "write_zip : cannot compress " << entry.path_;
    archive.setstate(std::ios::failbit);
    return false;
  }
  entry.compressed_size_ = static_cast<std::uint32_t>(compressed);

  put32(archive, 0x04034b50);
  put_shared_header(archive, entry);
  archive.write(entry.name_.data(), static_cast<std::streamsize>(entry.name_.size()));
  if (compressed <= kept_in_memory) {
    archive.write(data.data(), static_cast<std::streamsize>(data.size()));
  } else {
    // Second pass straight into the archive; a source that changed in
    // between no longer matches its header and fails the export.
    std::uint64_t second = 0;
    std::uint32_t second_crc = 0;
    const int result = encode(
        source, entry.method_, Z_DEFAULT_COMPRESSION, chunk,
        [&](const char* p, std::size_t n) {
          second += n;
          archive.write(p, static_cast<std::streamsize>(n));
          return archive.good();
        },
        second_crc);
    if (result != Z_OK || second != compressed || second_crc != entry.crc_) {
      log_error << "write_zip : " << entry.path_ << " changed while it was being packed";
      archive.setstate(std::ios::failbit);
    }
  }
  return archive.good();
}

bool write_zip_central_record(const zip_entry& entry, std::ostream& archive) {
  put32(archive, 0x02014b50);
  put16(archive, 20);
  put_shared_header(archive, entry);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, 0);
  put32(archive, 0);
  put32(archive, entry.local_header_offset_);
  archive.write(entry.name_.data(), static_cast<std::streamsize>(entry.name_.size()));
  return archive.good();
}

bool write_zip(const zip_settings& settings, const std::string& archive_path, const std::vector<std::string>& paths) {
  if (settings.method_ != 0 && settings.method_ != 8) {
    log_error << "write_zip : compression method " << settings.method_ << " is not supported";
    return false;
  }
  const std::set<std::string> sources(paths.begin(), paths.end());
  if (sources.size() > max_entries) {
    log_error << "write_zip : " << sources.size() << " files do not fit a ZIP archive without ZIP64 (65535)";
    return false;
  }
  const status_t saved = save_file_safely(archive_path, [&](std::ostream& os) {
    counting_buffer counter(os.rdbuf());
    std::ostream archive(&counter);
    std::vector<zip_entry> entries;
    for (const std::string& path : sources) {
      zip_entry entry(path, settings.method_);
      if (write_zip_local_entry(entry, archive)) {
        entries.push_back(std::move(entry));
      } else if (!archive.good()) {
        os.setstate(std::ios::failbit);
        return;
      } else {
        log_warning << "write_zip : cannot read " << path << ", left out of the archive";
      }
    }
    const std::uint64_t start = static_cast<std::uint64_t>(archive.tellp());
    for (const zip_entry& entry : entries) {
      if (!write_zip_central_record(entry, archive)) {
        os.setstate(std::ios::failbit);
        return;
      }
    }
    const std::uint64_t end = static_cast<std::uint64_t>(archive.tellp());
    if (end >= format_limit) {
      log_error << "write_zip : " << archive_path << " does not fit a ZIP archive without ZIP64 (4 GiB)";
      os.setstate(std::ios::failbit);
      return;
    }
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(end - start));
    put32(archive, static_cast<std::uint32_t>(start));
    put16(archive, 0);
    archive.flush();
    if (!archive.good()) os.setstate(std::ios::failbit);
  });
  if (!saved.ok()) log_error << "write_zip : " << saved.message;
  return saved.ok();
}

}  // namespace ulra::system
