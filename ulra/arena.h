#pragma once
// A bump-pointer memory block shared by many small objects that are made
// together by one thread (the nodes of one parsed tree) and may die one by
// one, in any order and on any thread.
//
// Lifetime: the arena counts the allocations it has handed out and not yet
// had back, and frees all its memory when that count falls to zero after the
// maker has called `finish`. An object kept after its neighbours are gone (a
// subtree kept after its tree is dropped) therefore keeps the whole arena
// alive instead of dangling; the memory of the dropped objects is not reused
// until then. Nothing is allocated after `finish`, so an arena never grows
// beyond what its maker put in it.
//
// Threads: `allocate` and `finish` belong to the maker's thread; `release`
// (through `arena_allocator::deallocate`) may be called from any thread.

#include <atomic>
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

class shared_arena {
 public:
  // A new arena, owned by the caller until `finish`.
  static shared_arena* create() { return new shared_arena; }

  shared_arena(const shared_arena&) = delete;
  shared_arena& operator=(const shared_arena&) = delete;

  // Maker's thread, before `finish` only.
  void* allocate(std::size_t size, std::size_t align) {
    std::size_t offset = (used_ + align - 1) & ~(align - 1);
    if (!current_ || offset + size > capacity_) {
      add_block(size + align);
      offset = (used_ + align - 1) & ~(align - 1);
    }
    used_ = offset + size;
    ++made_;
    char* p = current_ + offset;
#ifdef ULRA_ARENA_ASAN
    __asan_unpoison_memory_region(p, size);
#endif
    return p;
  }

  // Any thread: one allocation given back. Its memory is not reused.
  void release(void* p, std::size_t size) {
#ifdef ULRA_ARENA_ASAN
    __asan_poison_memory_region(p, size);  // a use after release is reported
#else
    (void)p;
    (void)size;
#endif
    if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // Maker's thread, once: from now on the arena lives as long as its
  // allocations; with none left (or none made) it is freed at once.
  void finish() {
    // Until now `live_` held a bias so that releases during making (a node
    // dropped while unwinding) could never reach zero early.
    const std::size_t drop = bias - made_;
    if (live_.fetch_sub(drop, std::memory_order_acq_rel) == drop) delete this;
  }

 private:
  static constexpr std::size_t bias = std::size_t{1} << (sizeof(std::size_t) * 8 - 2);
  static constexpr std::size_t first_block = 2048;
  static constexpr std::size_t largest_block = 256 * 1024;
  static constexpr std::size_t header = alignof(std::max_align_t);

  shared_arena() = default;
  ~shared_arena() {
    while (blocks_) {
      char* block = blocks_;
      blocks_ = *reinterpret_cast<char**>(block);
      ::operator delete(block);
    }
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

  std::atomic<std::size_t> live_{bias};
  std::size_t made_ = 0;
  char* blocks_ = nullptr;  // each starts with a link to the one made before
  char* current_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::size_t next_block_ = first_block;
};

// Standard allocator over a shared arena; copies are plain pointers, and
// every allocation holds the arena alive until it is deallocated.
template <class T>
class arena_allocator {
 public:
  using value_type = T;

  explicit arena_allocator(shared_arena* arena) noexcept : arena_(arena) {}
  template <class U>
  arena_allocator(const arena_allocator<U>& other) noexcept : arena_(other.arena()) {}

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(arena_->allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { arena_->release(p, n * sizeof(T)); }

  shared_arena* arena() const noexcept { return arena_; }

  template <class U>
  bool operator==(const arena_allocator<U>& other) const noexcept {
    return arena_ == other.arena();
  }

 private:
  shared_arena* arena_;
};

}  // namespace ulra
