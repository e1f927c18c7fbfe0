#include "ulra/system/shared_memory_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/system/error_text.h"

namespace ulra::system {
namespace {

// The object that holds a region's mutex.
struct mutex_block {
  std::atomic<std::uint32_t> ready;  // 1 once the creator has initialised the mutex
  pthread_mutex_t mutex;
};

bool is_plain_region_name(const std::string& name) {
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string region_object(const std::string& name) {
  return std::string("/") + shared_memory_file::name_prefix + name;
}
std::string mutex_object(const std::string& name) {
  return region_object(name) + shared_memory_file::mutex_suffix;
}

}  // namespace

class shared_memory_file_impl {
 public:
  ~shared_memory_file_impl() { close(); }

  bool open(const std::string& name, int flags, std::uint64_t size);
  bool open_create(const std::string& name, int flags, std::uint64_t size);
  std::uint64_t write(shared_memory_file& owner, const void* data, std::uint64_t element_size, std::uint64_t count);
  void close();
  bool map(int fd, int flags, std::uint64_t size);
  void open_mutex(bool create);

  std::uint64_t default_size_ = shared_memory_file::default_size;
  int flags_ = 0;
  std::uint64_t size_ = 0;
  int fd_ = -1;
  std::uint8_t* bytes_ = nullptr;
  mutex_block* mutex_ = nullptr;
  std::string name_;
};

void shared_memory_file_impl::close() {
  if (bytes_ != nullptr) ::munmap(bytes_, size_);
  if (fd_ >= 0) ::close(fd_);
  if (mutex_ != nullptr) ::munmap(mutex_, sizeof(mutex_block));
  bytes_ = nullptr;
  fd_ = -1;
  mutex_ = nullptr;
  flags_ = 0;
  size_ = 0;
  name_.clear();
}

bool shared_memory_file_impl::map(int fd, int flags, std::uint64_t size) {
  int protection = PROT_NONE;
  if (flags & shared_memory_file::flag_read) protection |= PROT_READ;
  if (flags & shared_memory_file::flag_write) protection |= PROT_READ | PROT_WRITE;
  void* address = ::mmap(nullptr, size, protection, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) return false;
  bytes_ = static_cast<std::uint8_t*>(address);
  fd_ = fd;
  size_ = size;
  return true;
}

void shared_memory_file_impl::open_mutex(bool create) {
  const std::string object = mutex_object(name_);
  int fd = create ? ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
  const bool creator = fd >= 0;
  if (!creator) fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (create) log_to_callback("open_create( ) : CreateMutex failed with error : " + last_error_text());
    return;
  }
  if (creator && ::ftruncate(fd, sizeof(mutex_block)) != 0) {
    log_to_callback("open_create( ) : CreateMutex failed with error : " + last_error_text());
    ::close(fd);
    return;
  }
  // Another process may have created the object and not yet sized it.
  struct stat info {};
  for (int tries = 0; tries < 1000; ++tries) {
    if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) >= sizeof(mutex_block)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (static_cast<std::size_t>(info.st_size) < sizeof(mutex_block)) {
    ::close(fd);
    return;
  }
  void* address = ::mmap(nullptr, sizeof(mutex_block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (address == MAP_FAILED) {
    if (create) log_to_callback("open_create( ) : CreateMutex failed with error : " + last_error_text());
    return;
  }
  auto* block = static_cast<mutex_block*>(address);
  if (creator) {
    pthread_mutexattr_t attributes;
    ::pthread_mutexattr_init(&attributes);
    ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    ::pthread_mutex_init(&block->mutex, &attributes);
    ::pthread_mutexattr_destroy(&attributes);
    block->ready.store(1, std::memory_order_release);
  } else {
    for (int tries = 0; tries < 1000 && block->ready.load(std::memory_order_acquire) != 1; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (block->ready.load(std::memory_order_acquire) != 1) {
      ::munmap(address, sizeof(mutex_block));
      return;
    }
  }
  mutex_ = block;
}

bool shared_memory_file_impl::open(const std::string& name, int flags, std::uint64_t size) {
  if (bytes_ != nullptr && (name != name_ || flags != flags_ || size != size_)) return open_create(name, flags, size);
  if (flags & shared_memory_file::flag_create) return open_create(name, flags, size);
  close();
  if (!is_plain_region_name(name)) {
    log_to_callback("open() : refused the shared memory name \"" + name + "\" (a plain name is expected)");
    return false;
  }
  const int mode = (flags & shared_memory_file::flag_write) ? O_RDWR : O_RDONLY;
  const int fd = ::shm_open(region_object(name).c_str(), mode | O_CLOEXEC, 0600);
  if (fd < 0) {
    log_to_callback("open() : OpenFileMapping failed with error : " + last_error_text());
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    log_to_callback("open() : OpenFileMapping failed with error : " + last_error_text());
    ::close(fd);
    return false;
  }
  const auto region_size = static_cast<std::uint64_t>(info.st_size);
  if (size == 0) size = region_size;
  if (size == 0 || size > region_size) {
    std::ostringstream text;
    text << "open() : the shared memory " << name << " holds " << region_size << " bytes; " << size
         << " cannot be mapped";
    log_to_callback(text.str());
    ::close(fd);
    return false;
  }
  if (!map(fd, flags, size)) {
    log_to_callback("MapViewOfFile failed with error : " + last_error_text());
    ::close(fd);
    return false;
  }
  flags_ = flags;
  name_ = name;
  open_mutex(false);
  return true;
}

bool shared_memory_file_impl::open_create(const std::string& name, int flags, std::uint64_t size) {
  if (flags & shared_memory_file::flag_file_backed) {
    log_to_callback("File backed shared memory is not implemented. Sorry.");
    return false;
  }
  close();
  if (!is_plain_region_name(name)) {
    log_to_callback("open_create() : refused the shared memory name \"" + name + "\" (a plain name is expected)");
    return false;
  }
  if (size == 0) size = default_size_;
  const int fd = ::shm_open(region_object(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 ||
      (static_cast<std::uint64_t>(info.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) ||
      !map(fd, flags, size)) {
    log_to_callback("open_create() : CreateFileMapping failed with error : " + last_error_text());
    if (fd >= 0 && fd_ != fd) ::close(fd);
    return false;
  }
  flags_ = flags;
  name_ = name;
  open_mutex(true);
  return true;
}

std::uint64_t shared_memory_file_impl::write(shared_memory_file& owner, const void* data, std::uint64_t element_size,
                                             std::uint64_t count) {
  if (bytes_ == nullptr || !(flags_ & shared_memory_file::flag_write)) return 0;
  std::uint64_t wanted = 0;
  if (__builtin_mul_overflow(element_size, count, &wanted)) wanted = ~std::uint64_t{0};
  const std::uint64_t bytes = std::min(size_, wanted);
  // Another process may have cut the region since it was mapped; touching
  // the pages past its end would end this process.
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < bytes) {
    std::ostringstream text;
    text << "write() : the shared memory " << name_ << " is now smaller than the " << bytes << " bytes to write";
    log_to_callback(text.str());
    return 0;
  }
  shared_memory_file::view view(owner);
  if (view.buffer() != nullptr && data != nullptr) {
    std::memcpy(view.buffer(), data, bytes);
    return bytes;
  }
  std::ostringstream text;
  text << "write() : the write failed: view " << static_cast<const void*>(view.buffer()) << ", data " << data;
  log_to_callback(text.str());
  return 0;
}

shared_memory_file::shared_memory_file(const std::string& name, int flags, std::uint64_t size)
    : impl_(std::make_unique<shared_memory_file_impl>()) {
  impl_->open(name, flags, size);
}

shared_memory_file::~shared_memory_file() = default;

bool shared_memory_file::open(const std::string& name, int flags, std::uint64_t size) {
  if (!ULRA_ASSERT((bool)impl_)) return false;
  return impl_->open(name, flags, size);
}

std::uint64_t shared_memory_file::write(const void* data, std::uint64_t element_size, std::uint64_t count) {
  if (!ULRA_ASSERT((bool)impl_)) return 0;
  return impl_->write(*this, data, element_size, count);
}

std::uint64_t shared_memory_file::get_map_size() const {
  if (!ULRA_ASSERT((bool)impl_)) return 0;
  return impl_->size_;
}

bool shared_memory_file::has_mutex() const {
  return impl_ && impl_->mutex_ != nullptr;
}

bool shared_memory_file::remove(const std::string& name) {
  if (!is_plain_region_name(name)) return false;
  ::shm_unlink(mutex_object(name).c_str());
  return ::shm_unlink(region_object(name).c_str()) == 0;
}

shared_memory_file::view::view(shared_memory_file& file, std::chrono::milliseconds wait) {
  shared_memory_file_impl* impl = file.impl_.get();
  if (impl == nullptr || impl->bytes_ == nullptr) return;
  if (impl->mutex_ != nullptr) {
    pthread_mutex_t* mutex = &impl->mutex_->mutex;
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1'000'000'000);
    deadline.tv_nsec += static_cast<long>(nanoseconds % 1'000'000'000);
    if (deadline.tv_nsec >= 1'000'000'000) {
      deadline.tv_nsec -= 1'000'000'000;
      ++deadline.tv_sec;
    }
    const int result = ::pthread_mutex_timedlock(mutex, &deadline);
    if (result == EOWNERDEAD) {
      // The holder died in the middle: the mutex is ours and usable again.
      ::pthread_mutex_consistent(mutex);
      took_over_ = true;
      log_warning << "shared memory " << impl->name_
                  << " : the previous holder of the mutex ended while holding it; its last write may be incomplete.";
    } else if (result != 0) {
      log_to_callback("shared memory " + impl->name_ +
                      " : cannot lock the mutex : " + error_text(static_cast<std::uint32_t>(result)));
      return;
    }
    mutex_ = mutex;
  }
  buffer_ = impl->bytes_;
  size_ = impl->size_;
}

shared_memory_file::view::~view() {
  if (mutex_ != nullptr) ::pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex_));
}

}  // namespace ulra::system
