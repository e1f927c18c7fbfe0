#pragma once
// Input file streams for the own codecs and media transfer.
//
// Three ways to read:
// - synchronous: `open(name, mode_in, 0)`, then `read`, checking `gcount`;
// - one asynchronous read: open with `flag_overlapped`, `read_file` starts a
//   read at `tellg`, `wait_async` waits for it and advances the position;
// - threaded: open with `flag_overlapped` and `mode_threaded` in the mode; a
//   `read_file` is split into 16 MiB chunks, each read by its own reader
//   thread, so one large frame keeps several requests in flight. `wait_async`
//   waits for all of them; the position does not move (callers seek before
//   every frame).
//
// `flag_no_buffering` asks for direct I/O (O_DIRECT). A read whose destination
// and offset are multiples of 4096 reads its whole 4096-byte sectors direct,
// straight into the destination, when the file system accepts it; a ragged
// tail and every unaligned read go through the page cache, so callers get the
// same bytes either way. A read at the end of the file returns a short count.
//
// Closing hands the descriptors to the background `handle_closer`.
//
// Thread contract: one thread owns a stream. Between `read_file` and
// `wait_async` the owner must not touch the destination memory nor start
// another read (that is reported through the assertion helper and ignored).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ulra::system {

class ifile_stream_base {
 public:
  virtual ~ifile_stream_base() = default;
  virtual bool open(const std::string& name, std::uint32_t mode, std::uint32_t flags) = 0;
  virtual std::uint64_t close() = 0;
  virtual void clear() = 0;
  virtual std::uint64_t size() const = 0;
  virtual std::uint64_t gcount() const = 0;
  virtual std::uint64_t tellg() const = 0;
  virtual bool seekg(std::int64_t offset, int direction) = 0;
  virtual void seekg(std::uint64_t position) = 0;
  virtual void read(void* destination, std::uint64_t count) = 0;
  virtual bool is_open() const = 0;
  virtual bool eof() const = 0;
  virtual bool good() const = 0;
  virtual bool fail() const = 0;
};

class ifile_stream final : public ifile_stream_base {
 public:
  // Mode bits (the stream reads only; `mode_in` is accepted for clarity).
  static constexpr std::uint32_t mode_in = 0x01;
  static constexpr std::uint32_t mode_threaded = 0x20;
  // Flags, with the values saved settings and callers have always used.
  static constexpr std::uint32_t flag_overlapped = 0x40000000;
  static constexpr std::uint32_t flag_no_buffering = 0x20000000;

  static constexpr std::uint64_t chunk_size = 0x1000000;  // 16 MiB per reader
  static constexpr std::uint64_t sector_size = 4096;

  // Seek directions.
  static constexpr int beg = 0;
  static constexpr int cur = 1;
  static constexpr int end = 2;

  ifile_stream();
  ~ifile_stream() override;
  ifile_stream(const ifile_stream&) = delete;
  ifile_stream& operator=(const ifile_stream&) = delete;

  // Closes first. Returns `is_open`; a failure leaves the stream closed with
  // `fail` set.
  bool open(const std::string& name, std::uint32_t mode, std::uint32_t flags) override;
  // Waits for a read in flight, ends the reader threads, hands the file to
  // the closer. Returns the former size.
  std::uint64_t close() override;
  void clear() override { state_ = state_good; }
  std::uint64_t size() const override { return size_; }
  // Bytes delivered by the last read (summed over the chunks of a threaded
  // read).
  std::uint64_t gcount() const override { return gcount_; }
  std::uint64_t tellg() const override { return position_; }
  // Waits for an asynchronous read first. Refuses (false, position kept) when
  // the state is not good, for an unknown direction (position kept, true as
  // before) and for a target before the start of the file.
  bool seekg(std::int64_t offset, int direction) override;
  // Waits for an asynchronous read first; moves whatever the state.
  void seekg(std::uint64_t position) override;
  // Reads `count` bytes at the position (clamped at the end of the file,
  // which sets `eof`) and waits for them.
  void read(void* destination, std::uint64_t count) override;
  bool is_open() const override { return open_; }
  bool eof() const override { return state_ == state_eof; }
  bool good() const override { return state_ == state_good; }
  bool fail() const override { return state_ == state_fail; }

  // Starts an asynchronous (or threaded) read of `count` bytes at the
  // position into `destination`. Only for streams opened with
  // `flag_overlapped`.
  void read_file(void* destination, std::uint64_t count);
  // Waits until the started read has finished. Single asynchronous reads
  // advance the position by `gcount` and answer whether a read was waited
  // for; the threaded answer carries no meaning.
  bool wait_async();

  // Reader threads alive (for tests and diagnostics).
  std::size_t reader_count() const { return async_readers_.size(); }
  // Whether aligned reads go direct.
  bool is_direct() const { return direct_fd_ >= 0; }

 private:
  struct reader;
  static constexpr std::uint32_t state_good = 0, state_eof = 1, state_fail = 2;

  void threaded_read(char* destination, std::uint64_t count);
  void read_thread(reader& r);
  void destroy_readers();
  static void stop_reader(reader& r);
  void start_single_read(char* destination, std::uint64_t count);
  // Reads into `destination` until `count` bytes, the end of the file or an
  // error; returns the bytes read, or -1 (errno set) when nothing could be
  // read because of an error.
  std::int64_t read_at(char* destination, std::uint64_t count, std::uint64_t offset);

  int fd_ = -1;         // buffered descriptor; -1 when closed
  int direct_fd_ = -1;  // O_DIRECT descriptor when asked for and accepted
  std::atomic<std::uint64_t> gcount_{0};
  std::atomic<std::uint64_t> position_{0};
  std::atomic<std::uint64_t> size_{0};
  std::atomic<std::uint32_t> state_{state_good};
  std::atomic<bool> open_{false};
  std::atomic<bool> async_in_progress_{false};
  bool overlapped_ = false;
  bool threaded_ = false;
  std::vector<std::unique_ptr<reader>> async_readers_;
  std::unique_ptr<reader> single_reader_;  // the one asynchronous read of a non-threaded stream
};

}  // namespace ulra::system
