#pragma once
// A bump-pointer memory pool for many small objects that are made together
// and die together (the nodes and texts of one parsed tree). Nothing is given
// back one by one: destroying the arena frees its blocks, and no destructor of
// an object made in it runs. Objects that own memory elsewhere must therefore
// be released by the arena's owner before the arena goes.
//
// Threads: an arena is used by one thread at a time; its owner orders the
// destruction after every use (for example through a shared pointer's count).
//
// Under AddressSanitizer the unused part of each block is poisoned, so a read
// or write past the end of an allocation is reported.

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ULRA_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ULRA_ARENA_ASAN 1
#endif
#endif
#ifdef ULRA_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace ulra {

class arena {
 public:
  arena() = default;
  arena(const arena&) = delete;
  arena& operator=(const arena&) = delete;
  ~arena() {
    while (blocks_) {
      char* block = blocks_;
      blocks_ = *reinterpret_cast<char**>(block);
      ::operator delete(block);
    }
  }

  // `size` bytes aligned to `align` (a power of two, at most that of
  // std::max_align_t).
  void* allocate(std::size_t size, std::size_t align) {
    std::size_t offset = (used_ + align - 1) & ~(align - 1);
    if (!current_ || offset + size > capacity_) {
      add_block(size + align);
      offset = 0;
    }
    used_ = offset + size;
    return expose(current_ + offset, size);
  }

  // `size` bytes of text, placed where at least `room` bytes (room >= size)
  // follow in the same block, so that `extend` can grow it in place up to
  // that size.
  char* allocate_text(std::size_t size, std::size_t room) {
    if (!current_ || used_ + room > capacity_) add_block(room);
    char* p = current_ + used_;
    used_ += size;
    return static_cast<char*>(expose(p, size));
  }

  // Grows the allocation that ends at `end` by `more` bytes in place; false
  // (nothing changed) unless it is the latest allocation and its block has
  // the room.
  bool extend(const char* end, std::size_t more) {
    if (!current_ || end != current_ + used_ || more > capacity_ - used_) return false;
    expose(current_ + used_, more);
    used_ += more;
    return true;
  }

 private:
  static constexpr std::size_t first_block = 4096;
  static constexpr std::size_t largest_block = 1024 * 1024;
  static constexpr std::size_t header = alignof(std::max_align_t);

  static void* expose(char* p, std::size_t size) {
#ifdef ULRA_ARENA_ASAN
    __asan_unpoison_memory_region(p, size);
#else
    (void)size;
#endif
    return p;
  }

  void add_block(std::size_t at_least) {
    std::size_t size = next_block_;
    if (next_block_ < largest_block) next_block_ *= 2;
    if (size < at_least + header) size = at_least + header;
    char* block = static_cast<char*>(::operator new(size));
    *reinterpret_cast<char**>(block) = blocks_;
    blocks_ = block;
#ifdef ULRA_ARENA_ASAN
    __asan_poison_memory_region(block + header, size - header);
#endif
    current_ = block + header;
    capacity_ = size - header;
    used_ = 0;
  }

  char* blocks_ = nullptr;  // each starts with a link to the one made before
  char* current_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::size_t next_block_ = first_block;
};

}  // namespace ulra
