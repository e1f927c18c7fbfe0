#pragma once
// Output file streams for the own codecs' data files and media transfer.
//
//   ulra::system::ofile_stream out;
//   out.open(path, ofile_stream::mode_out | ofile_stream::mode_binary, ofile_stream::flag_no_buffering);
//   out.set_buffer_size(50 << 20);
//   for (...) out.write(frame, frame_bytes);
//   out.set_size(exact_length);   // the gathered writes pad to whole sectors
//   out.close();
//
// Every write goes to the stream's writer thread (`pwrite`), with at most one
// write in flight: the caller's bytes are copied first (`write`, into one of
// two staging buffers, while the previous write is still in flight) so it can
// reuse its memory at once, or handed over as they are (`write_no_copy`, the
// caller keeps them unchanged until the next operation). The next operation
// that reads the position or size, moves the position or writes waits for
// the write in flight to complete.
//
// With a write buffer (`set_buffer_size`) small writes are gathered into
// 4096-byte-aligned blocks of whole sectors; the file grows in whole sectors
// and callers cut it with `set_size`. `flag_no_buffering` opens a second,
// O_DIRECT descriptor: every write whose memory, offset and length are whole
// sectors goes direct, bypassing the page cache; the rest, and everything on
// a file system that refuses O_DIRECT, goes through the cache, so the bytes
// on disk are the same either way. `set_size` reserves the space of a larger
// size with `fallocate`, so a full disk shows there rather than in the middle
// of a transfer.
//
// A failed write (a full disk, a file-size limit, an I/O error) leaves the
// position where the bytes that did arrive end, fails the stream (`good`
// false, later writes are dropped until `clear`) and is logged at most once
// per episode through the shared throttle. `flush` answers false then.
//
// Thread contract: one thread owns a stream; nothing is locked. The writer
// thread lives from the first write until `close`.

#include <cstdint>
#include <memory>
#include <string>

namespace ulra::system {

class ofile_stream_base {
 public:
  virtual ~ofile_stream_base() = default;
  virtual bool open(const std::string& name, std::uint32_t mode, std::uint32_t flags) = 0;
  virtual void close() = 0;
  virtual void clear() = 0;
  virtual bool flush() = 0;
  virtual std::uint64_t size() = 0;
  virtual std::uint64_t tellp(bool include_buffered) = 0;
  virtual bool seekp(std::int64_t offset, int direction) = 0;
  virtual void seekp(std::uint64_t position) = 0;
  virtual void set_size(std::uint64_t new_size) = 0;
  virtual void write(const void* bytes, std::uint64_t count) = 0;
  virtual bool is_open() const = 0;
  virtual bool eof() const = 0;
  virtual bool good() const = 0;
  virtual void set_buffer_size(std::uint64_t /*size*/) {}
};

class ofile_stream final : public ofile_stream_base {
 public:
  // Mode bits, the values callers and saved settings have always used.
  // `mode_keep` opens an existing file (or creates it) and starts at its end;
  // without it the file is created empty.
  static constexpr std::uint32_t mode_out = 0x02;
  static constexpr std::uint32_t mode_append = 0x08;
  static constexpr std::uint32_t mode_keep = 0x10;
  static constexpr std::uint32_t mode_binary = 0x20;
  static constexpr std::uint32_t flag_no_buffering = 0x20000000;

  static constexpr std::uint64_t sector_size = 4096;

  // Seek directions.
  static constexpr int beg = 0;
  static constexpr int cur = 1;
  static constexpr int end = 2;

  ofile_stream();
  ~ofile_stream() override;
  ofile_stream(const ofile_stream&) = delete;
  ofile_stream& operator=(const ofile_stream&) = delete;

  // Closes first. Returns `is_open`; a failure leaves the stream closed and
  // failed. FIFOs and other files that would block are refused.
  bool open(const std::string& name, std::uint32_t mode, std::uint32_t flags) override;
  // Flushes, closes, frees both buffers and ends the writer thread.
  void close() override;
  void clear() override { state_ = state_good; }
  // Writes the gathered bytes, completes the write in flight and asks the
  // system to put the file on the disk (fsync). False when not open or when
  // anything failed.
  bool flush() override;
  std::uint64_t size() override;
  // The position after the write in flight, plus the gathered bytes when
  // asked.
  std::uint64_t tellp(bool include_buffered) override;
  // Refuses (false) unless good, and for a target before the start; an
  // unknown direction leaves the position. Otherwise the result says whether
  // the pending writes succeeded.
  bool seekp(std::int64_t offset, int direction) override;
  // A position that is not a whole number of sectors turns buffering off.
  void seekp(std::uint64_t position) override;
  // Flushes, sets the file's length (reserving the space when it grows),
  // logs "Cannot set file size to : <n>" when that fails, and returns to
  // position 0; `size` answers `new_size` in every case.
  void set_size(std::uint64_t new_size) override;
  void write(const void* bytes, std::uint64_t count) override;
  bool is_open() const override { return open_; }
  bool eof() const override { return state_ == state_eof; }
  bool good() const override { return state_ == state_good; }
  // 0 turns buffering off; other sizes are rounded up to whole sectors.
  // Bytes still gathered are dropped: set it right after `open` or `flush`.
  void set_buffer_size(std::uint64_t size) override;

  // Writes straight from the caller's memory; returns the position the write
  // lands at.
  std::uint64_t write_no_copy(const void* bytes, std::uint32_t count);
  // Lowers the I/O priority of the stream's writes to the lowest best-effort
  // level.
  void set_low_io_priority();

  // Whether a second, O_DIRECT descriptor is in use.
  bool is_direct() const { return direct_fd_ >= 0; }
  std::uint64_t buffer_size() const { return buffer_size_; }

 private:
  struct writer;
  struct aligned_free {
    void operator()(char* p) const;
  };
  using buffer_ptr = std::unique_ptr<char[], aligned_free>;
  static constexpr std::uint32_t state_good = 0, state_eof = 1, state_fail = 2;

  void start_writer();
  bool complete_write();
  void issue(const char* bytes, std::uint64_t count);
  void write_direct(const char* bytes, std::uint64_t count);
  void write_buffer_out();
  static buffer_ptr allocate(std::uint64_t bytes);

  int fd_ = -1;
  int direct_fd_ = -1;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
  std::uint32_t state_ = state_good;
  bool open_ = false;
  std::string name_;
  // Copies of the caller's bytes: one may be in flight while the next write
  // fills the other.
  buffer_ptr staging_[2];
  std::uint64_t staging_capacity_[2] = {0, 0};
  int staging_index_ = 0;  // the one issued last
  bool write_pending_ = false;
  buffer_ptr write_buffer_;
  buffer_ptr spare_buffer_;  // the other half of the gathering pair: written out while the first one fills
  std::uint64_t buffer_size_ = 0;
  std::uint64_t fill_ = 0;
  std::unique_ptr<writer> writer_;
};

}  // namespace ulra::system
