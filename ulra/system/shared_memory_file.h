#pragma once
// Bytes published to other processes of this machine through a named
// shared-memory region, guarded by a mutex named after the region.
//
//   ulra::system::shared_memory_file region("tracking", 0x0B, 0);   // create, 4096 bytes
//   ulra::system::shared_memory_file out("tracking", 0x03, 0);      // open it again
//   out.write(message.data(), 1, std::min<std::uint64_t>(message.size(), out.get_map_size()));
//
// The region has no header: its bytes start at offset 0, so an outside
// program maps "/kaveli_<name>" (POSIX shared memory, /dev/shm) and reads
// them. The mutex lives in its own object "/kaveli_<name>_xetum": a robust,
// process-shared pthread mutex. A process that dies while holding it does not
// leave it locked: the next holder takes it over (and a warning says the
// bytes may be half-written).
//
// Names come from callers and settings: only a plain name of letters,
// digits, ".", "_" and "-" (not starting with ".", at most 200 characters)
// is accepted, and it is always placed under the program's own prefix
// "kaveli_", so a name can never reach another program's region.
//
// Regions stay in the system until `remove` is called or the machine
// restarts (as a POSIX region does); a region created again while another
// process holds it keeps its bytes.
//
// Failures are reported through the error callback (ERROR records) and
// answered with false or 0; nothing throws.
//
// Thread contract: an object belongs to one thread at a time. Between
// processes the mutex orders writers and readers that use a `view`.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace ulra::system {

class shared_memory_file_impl;

class shared_memory_file {
 public:
  static constexpr int flag_read = 0x1;
  static constexpr int flag_write = 0x2;
  static constexpr int flag_file_backed = 0x4;  // refused
  static constexpr int flag_create = 0x8;
  static constexpr const char* name_prefix = "kaveli_";
  static constexpr const char* mutex_suffix = "_xetum";
  static constexpr std::uint64_t default_size = 4096;

  // Opens (or with `flag_create` creates) the region; see `open`.
  shared_memory_file(const std::string& name, int flags, std::uint64_t size);
  ~shared_memory_file();
  shared_memory_file(const shared_memory_file&) = delete;
  shared_memory_file& operator=(const shared_memory_file&) = delete;

  // With `flag_create`, or when a region is held and the name, flags or
  // size differ: (re)creates the region with `size` bytes (0: 4096; an
  // existing smaller region is grown) and creates or opens its mutex.
  // Otherwise opens an existing region: size 0 takes its whole size; a size
  // larger than the region is refused. Returns whether a region is held.
  bool open(const std::string& name, int flags, std::uint64_t size);

  // Copies min(size, element size × count) bytes to offset 0 while holding
  // the mutex; returns the number copied, 0 without `flag_write`, without a
  // region, when the mutex cannot be had within 2 s, or when the region has
  // been cut below that size by another process.
  std::uint64_t write(const void* data, std::uint64_t element_size, std::uint64_t count);

  std::uint64_t get_map_size() const;
  bool has_mutex() const;

  // Removes the region and its mutex from the system (processes that hold
  // them keep them). True when the region existed.
  static bool remove(const std::string& name);

  // Holds the region's mutex (when it has one) for the view's lifetime and
  // gives the region's bytes.
  class view {
   public:
    explicit view(shared_memory_file& file, std::chrono::milliseconds wait = std::chrono::seconds(2));
    ~view();
    view(const view&) = delete;
    view& operator=(const view&) = delete;
    // Null when there is no region or the mutex could not be had.
    std::uint8_t* buffer() const { return buffer_; }
    std::uint64_t size() const { return size_; }
    // The previous holder ended while holding the mutex.
    bool took_over() const { return took_over_; }

   private:
    void* mutex_ = nullptr;  // the pthread mutex held, or null
    std::uint8_t* buffer_ = nullptr;
    std::uint64_t size_ = 0;
    bool took_over_ = false;
  };

 private:
  std::unique_ptr<shared_memory_file_impl> impl_;
};

}  // namespace ulra::system
