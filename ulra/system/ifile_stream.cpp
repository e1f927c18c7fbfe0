#include "ulra/system/ifile_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/system/error_text.h"
#include "ulra/system/handle_closer.h"
#include "ulra/threading/semaphore.h"

namespace ulra::system {

struct ifile_stream::reader {
  std::thread thread;
  threading::semaphore start{0, 1};
  threading::semaphore done{0, 1};
  std::atomic<bool> stop{false};
  std::atomic<bool> pending{false};
  // The request; written by the owner only between `done` and the next
  // `start`, which order it against the reader thread.
  std::uint64_t offset = 0;
  std::uint64_t read_size = 0;
  char* destination = nullptr;
  std::uint64_t bytes = 0;  // result of the last request (single reads)
  int error = 0;            // errno of the last request, 0 when none
};

ifile_stream::ifile_stream() = default;

ifile_stream::~ifile_stream() {
  close();
}

bool ifile_stream::open(const std::string& name, std::uint32_t mode, std::uint32_t flags) {
  close();
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    open_ = false;
    state_ = state_fail;
    return false;
  }
  if (flags & flag_no_buffering) {
    // tmpfs and some network file systems refuse O_DIRECT: reads then go
    // through the page cache.
    direct_fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
  }
  struct stat st {};
  if (::fstat(fd_, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
  if (flags & flag_overlapped) {
    overlapped_ = true;
    threaded_ = (mode & mode_threaded) != 0;
  }
  open_ = true;
  state_ = state_good;
  position_ = 0;
  return true;
}

std::uint64_t ifile_stream::close() {
  if (overlapped_) {
    wait_async();
    destroy_readers();
    if (single_reader_) {
      stop_reader(*single_reader_);
      single_reader_.reset();
    }
  }
  if (fd_ >= 0) handle_closer::instance().close_later(fd_);
  if (direct_fd_ >= 0) handle_closer::instance().close_later(direct_fd_);
  fd_ = direct_fd_ = -1;
  overlapped_ = threaded_ = false;
  const std::uint64_t former = size_;
  gcount_ = 0;
  position_ = 0;
  size_ = 0;
  open_ = false;
  return former;
}

bool ifile_stream::seekg(std::int64_t offset, int direction) {
  if (overlapped_) wait_async();
  if (!good()) return false;
  std::int64_t base = 0;
  switch (direction) {
    case beg:
      base = 0;
      break;
    case cur:
      base = static_cast<std::int64_t>(position_.load());
      break;
    case end:
      base = static_cast<std::int64_t>(size_.load());
      break;
    default:
      return true;
  }
  if (base + offset < 0) return false;
  position_ = static_cast<std::uint64_t>(base + offset);
  return true;
}

void ifile_stream::seekg(std::uint64_t position) {
  if (overlapped_) wait_async();
  position_ = position;
}

void ifile_stream::read(void* destination, std::uint64_t count) {
  if (position_ >= size_) state_ = state_eof;
  if (!open_ || state_ == state_eof) return;
  if (count > size_ - position_) {  // never `position_ + count`, which can wrap
    count = size_ - position_;
    state_ = state_eof;
  }
  if (overlapped_) {
    read_file(destination, count);
    wait_async();
    return;
  }
  const std::int64_t n = read_at(static_cast<char*>(destination), count, position_);
  if (n < 0) {
    const std::string error = last_error_text();
    gcount_ = 0;
    log_warning << "read_file error : " << error;
    return;
  }
  gcount_ = static_cast<std::uint64_t>(n);
  position_ += gcount_;
  if (n == 0 && count > 0) state_ = state_eof;
}

void ifile_stream::read_file(void* destination, std::uint64_t count) {
  if (!ULRA_ASSERT(overlapped_ && open_)) return;
  if (threaded_) {
    threaded_read(static_cast<char*>(destination), count);
    return;
  }
  start_single_read(static_cast<char*>(destination), count);
}

void ifile_stream::start_single_read(char* destination, std::uint64_t count) {
  if (!ULRA_ASSERT(!async_in_progress_)) return;
  if (!single_reader_) {
    single_reader_ = std::make_unique<reader>();
    reader* r = single_reader_.get();
    r->thread = std::thread([this, r] {
      for (;;) {
        r->start.acquire();
        if (r->stop) return;
        const std::int64_t n = read_at(r->destination, r->read_size, r->offset);
        r->error = n < 0 ? errno : 0;
        r->bytes = n < 0 ? 0 : static_cast<std::uint64_t>(n);
        r->done.release();
      }
    });
  }
  gcount_ = 0;
  single_reader_->offset = position_;
  single_reader_->read_size = count;
  single_reader_->destination = destination;
  single_reader_->pending = true;
  async_in_progress_ = true;
  single_reader_->start.release();
}

bool ifile_stream::wait_async() {
  if (threaded_) {
    if (async_in_progress_) {
      for (auto& r : async_readers_) {
        if (!r->thread.joinable()) continue;
        r->done.acquire();
        r->pending = false;
      }
      async_in_progress_ = false;
    }
    return true;
  }
  if (!async_in_progress_ || !single_reader_) return false;
  single_reader_->done.acquire();
  single_reader_->pending = false;
  async_in_progress_ = false;
  if (single_reader_->error != 0) {
    log_warning << "read_file error : " << error_text(static_cast<std::uint32_t>(single_reader_->error));
    gcount_ = 0;
    return false;
  }
  gcount_ = single_reader_->bytes;
  position_ += gcount_;
  if (gcount_ == 0 && single_reader_->read_size > 0) state_ = state_eof;
  return true;
}

void ifile_stream::threaded_read(char* destination, std::uint64_t count) {
  // A read already in flight owns the readers and their requests: refuse
  // before touching them, so the running reads finish into the memory their
  // caller gave them.
  if (!ULRA_ASSERT(!async_in_progress_)) return;
  const std::size_t chunks = std::max<std::uint64_t>(1, (count + chunk_size - 1) / chunk_size);
  if (async_readers_.size() != chunks) {
    destroy_readers();
    for (std::size_t i = 0; i < chunks; ++i) async_readers_.push_back(std::make_unique<reader>());
  }
  gcount_ = 0;
  async_in_progress_ = true;
  for (std::size_t i = 0; i < chunks; ++i) {
    reader& r = *async_readers_[i];
    if (!r.thread.joinable()) r.thread = std::thread([this, rp = &r] { read_thread(*rp); });
    const std::uint64_t first = i * chunk_size;
    r.offset = position_ + first;
    r.read_size = count > first ? std::min(count - first, chunk_size) : 0;
    r.destination = destination + first;
    r.pending = true;
    r.start.release();
  }
}

void ifile_stream::read_thread(reader& r) {
  for (;;) {
    if (r.stop) return;
    r.start.acquire();
    if (r.stop) return;
    if (r.read_size > 0 && r.destination) {
      const std::int64_t n = read_at(r.destination, r.read_size, r.offset);
      if (n < 0) {
        log_warning << "ifile_stream::read_thread - ReadFile error : " << error_text(static_cast<std::uint32_t>(errno));
      } else {
        gcount_ += static_cast<std::uint64_t>(n);
        if (n == 0) state_ = state_eof;  // the chunk starts at or past the end of the file
      }
    }
    r.read_size = 0;
    r.done.release();
  }
}

void ifile_stream::stop_reader(reader& r) {
  r.stop = true;
  r.start.release();
  if (r.thread.joinable()) r.thread.join();
}

void ifile_stream::destroy_readers() {
  while (!async_readers_.empty()) {
    stop_reader(*async_readers_.back());
    async_readers_.pop_back();
  }
}

std::int64_t ifile_stream::read_at(char* destination, std::uint64_t count, std::uint64_t offset) {
  std::uint64_t done = 0;
  bool direct = direct_fd_ >= 0;
  while (done < count) {
    std::uint64_t want = count - done;
    // With an aligned start, the whole sectors go direct and only a ragged
    // tail (the end of a frame or of the file) through the page cache.
    const bool aligned_start =
        reinterpret_cast<std::uintptr_t>(destination + done) % sector_size == 0 && (offset + done) % sector_size == 0;
    const bool use_direct = direct && aligned_start && want >= sector_size;
    if (use_direct) want -= want % sector_size;
    const int fd = use_direct ? direct_fd_ : fd_;
    const ssize_t n = ::pread(fd, destination + done, want, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (fd == direct_fd_ && errno == EINVAL) {
        direct = false;  // the file system refuses this direct read: use the page cache
        continue;
      }
      if (done == 0) return -1;
      break;
    }
    if (n == 0) break;  // end of file
    done += static_cast<std::uint64_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace ulra::system
