#include "ulra/system/ofile_stream.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/system/error_text.h"
#include "ulra/threading/semaphore.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::system {
namespace {

constexpr std::uint64_t round_up(std::uint64_t n, std::uint64_t to) {
  return (n + to - 1) / to * to;
}

bool aligned(const void* p, std::uint64_t offset) {
  return reinterpret_cast<std::uintptr_t>(p) % ofile_stream::sector_size == 0 &&
         offset % ofile_stream::sector_size == 0;
}

// Full disks and file-size limits repeat on every frame: one report per
// episode for the whole process.
timing::report_throttle& write_failure_throttle() {
  static timing::report_throttle throttle(5000);
  return throttle;
}

}  // namespace

// The writer thread and its one request. The owner writes the request only
// while no write is in flight; `start` and `done` order it against the
// thread.
struct ofile_stream::writer {
  std::thread thread;
  threading::semaphore start{0, 1};
  threading::semaphore done{0, 1};
  std::atomic<bool> stop{false};
  std::atomic<pid_t> tid{0};
  int fd = -1;
  int direct_fd = -1;
  const char* bytes = nullptr;
  std::uint64_t count = 0;
  std::uint64_t offset = 0;
  std::uint64_t written = 0;  // result: bytes that arrived
  int error = 0;              // result: errno of the failure, 0 when none

  void run() {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    tid.notify_all();
    pthread_setname_np(pthread_self(), "ofile_writer");
    for (;;) {
      start.acquire();
      if (stop) return;
      write_request();
      done.release();
    }
  }

  void write_request() {
    written = 0;
    error = 0;
    bool direct = direct_fd >= 0;
    while (written < count) {
      std::uint64_t want = count - written;
      const bool use_direct = direct && want >= sector_size && aligned(bytes + written, offset + written);
      if (use_direct) want -= want % sector_size;
      const int target = use_direct ? direct_fd : fd;
      const ssize_t n = ::pwrite(target, bytes + written, want, static_cast<off_t>(offset + written));
      if (n < 0) {
        if (errno == EINTR) continue;
        if (use_direct && errno == EINVAL) {
          direct = false;  // the file system refuses this direct write: use the page cache
          continue;
        }
        error = errno;
        return;
      }
      if (n == 0) {
        error = EIO;
        return;
      }
      written += static_cast<std::uint64_t>(n);
    }
  }
};

void ofile_stream::aligned_free::operator()(char* p) const {
  std::free(p);
}

ofile_stream::buffer_ptr ofile_stream::allocate(std::uint64_t bytes) {
  return buffer_ptr(static_cast<char*>(std::aligned_alloc(sector_size, round_up(bytes, sector_size))));
}

ofile_stream::ofile_stream() = default;

ofile_stream::~ofile_stream() {
  close();
}

bool ofile_stream::open(const std::string& name, std::uint32_t mode, std::uint32_t flags) {
  close();
  const int truncate = (mode & mode_keep) ? 0 : O_TRUNC;
  // O_NONBLOCK: a FIFO without a reader fails instead of blocking the owner.
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | truncate, 0666);
  struct stat st {};
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    open_ = false;
    state_ = state_fail;
    return false;
  }
  ::fcntl(fd_, F_SETFL, 0);
  if (flags & flag_no_buffering) {
    // tmpfs and some network file systems refuse O_DIRECT: writes then go
    // through the page cache.
    direct_fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_DIRECT);
  }
  name_ = name;
  open_ = true;
  state_ = state_good;
  size_ = static_cast<std::uint64_t>(st.st_size);
  position_ = (mode & mode_keep) ? size_ : 0;
  return true;
}

void ofile_stream::close() {
  if (!open_) return;
  flush();
  if (writer_) {
    writer_->stop = true;
    writer_->start.release();
    writer_->thread.join();
    writer_.reset();
  }
  ::close(fd_);
  if (direct_fd_ >= 0) ::close(direct_fd_);
  fd_ = direct_fd_ = -1;
  position_ = size_ = 0;
  open_ = false;
  for (int i = 0; i < 2; ++i) {
    staging_[i].reset();
    staging_capacity_[i] = 0;
  }
  write_buffer_.reset();
  spare_buffer_.reset();
  buffer_size_ = fill_ = 0;
}

void ofile_stream::start_writer() {
  if (writer_) return;
  writer_ = std::make_unique<writer>();
  writer_->fd = fd_;
  writer_->direct_fd = direct_fd_;
  writer_->thread = std::thread([w = writer_.get()] { w->run(); });
}

bool ofile_stream::complete_write() {
  if (!write_pending_) return true;
  writer_->done.acquire();
  write_pending_ = false;
  position_ += writer_->written;
  if (size_ < position_) size_ = position_;
  if (writer_->error == 0) return true;
  state_ = state_fail;
  if (auto due = write_failure_throttle().due())
    log_error << "ofile_stream : cannot write " << writer_->count << " bytes at " << writer_->offset << " of "
              << name_ << " : " << error_text(static_cast<std::uint32_t>(writer_->error)) << due.note();
  return false;
}

void ofile_stream::issue(const char* bytes, std::uint64_t count) {
  start_writer();
  writer_->bytes = bytes;
  writer_->count = count;
  writer_->offset = position_;
  write_pending_ = true;
  writer_->start.release();
  if (size_ < position_) size_ = position_;
}

void ofile_stream::write_direct(const char* bytes, std::uint64_t count) {
  if (!open_ || state_ == state_fail) return;
  // Copy into the staging buffer that is not in flight while the other one
  // is still being written, then wait and issue: the copy overlaps the I/O
  // and there is still only one write in flight.
  const int next = 1 - staging_index_;
  buffer_ptr& staging = staging_[next];
  if (!staging || staging_capacity_[next] < count) {
    staging.reset();
    staging = allocate(count);
    staging_capacity_[next] = staging ? round_up(count, sector_size) : 0;
    if (!ULRA_ASSERT_MSG(staging, "ofile_stream : not enough memory for the write")) {
      state_ = state_fail;
      return;
    }
  }
  std::memcpy(staging.get(), bytes, count);
  complete_write();
  if (state_ == state_fail) return;
  issue(staging.get(), count);
  staging_index_ = next;
}

void ofile_stream::write_buffer_out() {
  if (buffer_size_ == 0 || fill_ == 0 || !open_) return;
  complete_write();
  if (state_ == state_fail) {
    fill_ = 0;
    return;
  }
  const std::uint64_t padded = round_up(fill_, sector_size);
  // The padding is zeros, never bytes left from an earlier block.
  std::memset(write_buffer_.get() + fill_, 0, padded - fill_);
  issue(write_buffer_.get(), padded);
  // The block in flight is read by the writer; gather into the other one.
  std::swap(write_buffer_, spare_buffer_);
  fill_ = 0;
}

void ofile_stream::write(const void* bytes, std::uint64_t count) {
  if (!open_ || state_ == state_fail || count == 0) return;
  const char* p = static_cast<const char*>(bytes);
  if (buffer_size_ > 0 && count <= buffer_size_) {
    if (fill_ + count > buffer_size_) {
      const std::uint64_t first = buffer_size_ - fill_;
      std::memcpy(write_buffer_.get() + fill_, p, first);
      fill_ = buffer_size_;
      write_buffer_out();
      p += first;
      count -= first;
    }
    std::memcpy(write_buffer_.get() + fill_, p, count);
    fill_ += count;
    return;
  }
  if (buffer_size_ > 0) write_buffer_out();
  write_direct(p, count);
}

std::uint64_t ofile_stream::write_no_copy(const void* bytes, std::uint32_t count) {
  if (!open_) return position_;
  complete_write();
  if (state_ == state_fail) return position_;
  issue(static_cast<const char*>(bytes), count);
  return position_;
}

bool ofile_stream::flush() {
  if (!open_) return false;
  write_buffer_out();
  const bool written = complete_write();
  return written && state_ != state_fail && ::fsync(fd_) == 0;
}

std::uint64_t ofile_stream::size() {
  complete_write();
  return size_;
}

std::uint64_t ofile_stream::tellp(bool include_buffered) {
  complete_write();
  return position_ + (include_buffered ? fill_ : 0);
}

bool ofile_stream::seekp(std::int64_t offset, int direction) {
  if (!good()) return false;
  write_buffer_out();
  const bool ok = complete_write();
  std::int64_t base = 0;
  switch (direction) {
    case beg:
      break;
    case cur:
      base = static_cast<std::int64_t>(position_);
      break;
    case end:
      base = static_cast<std::int64_t>(size_);
      break;
    default:
      return ok;
  }
  if (base + offset < 0) return false;
  position_ = static_cast<std::uint64_t>(base + offset);
  return ok;
}

void ofile_stream::seekp(std::uint64_t position) {
  write_buffer_out();
  complete_write();
  if (buffer_size_ > 0 && position % sector_size != 0) set_buffer_size(0);
  position_ = position;
}

void ofile_stream::set_size(std::uint64_t new_size) {
  if (!open_) return;
  flush();
  struct stat st {};
  bool ok = ::fstat(fd_, &st) == 0;
  if (ok && new_size > static_cast<std::uint64_t>(st.st_size)) {
    // Reserve the blocks now: a full disk shows here, not half-way through.
    const int r = ::fallocate(fd_, 0, 0, static_cast<off_t>(new_size));
    ok = r == 0 || ((errno == EOPNOTSUPP || errno == ENOSYS) && ::ftruncate(fd_, static_cast<off_t>(new_size)) == 0);
  } else if (ok) {
    ok = ::ftruncate(fd_, static_cast<off_t>(new_size)) == 0;
  }
  if (!ok) log_error << "Cannot set file size to : " << new_size;
  size_ = new_size;
  seekp(std::uint64_t{0});
}

void ofile_stream::set_buffer_size(std::uint64_t size) {
  log_debug << "ofile_stream::set_buffer_size : " << size << "\t detected cluster size : " << sector_size;
  if (size > 0 && size % sector_size != 0) {
    log_debug << "BUFFERING non CLUSTER_SIZE multiple LIMIT CASE";
    size = round_up(size, sector_size);
  }
  if (size == buffer_size_) return;
  // The spare block may still be in flight.
  complete_write();
  fill_ = buffer_size_ = 0;
  write_buffer_.reset();
  spare_buffer_.reset();
  log_debug << "wofstream buffer allocation : " << (size >> 20) << "MB";
  if (size == 0) return;
  buffer_size_ = size;
  write_buffer_ = allocate(size);
  spare_buffer_ = allocate(size);
  if (!write_buffer_ || !spare_buffer_) {
    log_error << "WFSTREAM BUFFER ERROR - not enough memory to allocate : " << (buffer_size_ >> 20)
              << "MB \nBUFFERING Disabled";
    write_buffer_.reset();
    spare_buffer_.reset();
    buffer_size_ = 0;
  }
}

void ofile_stream::set_low_io_priority() {
  if (!open_) return;
  start_writer();
  writer_->tid.wait(0);
  // ioprio_set(IOPRIO_WHO_PROCESS, writer thread, best effort class, level 7)
  constexpr int who_process = 1, class_best_effort = 2, class_shift = 13, lowest_level = 7;
  const long result = ::syscall(SYS_ioprio_set, who_process, static_cast<int>(writer_->tid),
                                (class_best_effort << class_shift) | lowest_level);
  if (result == 0) return;
  const std::string text = "SetFileInformationByHandle : " + last_error_text();
  ULRA_ASSERT_MSG(result == 0, text.c_str());
  std::cout << text << std::endl;
}

}  // namespace ulra::system
