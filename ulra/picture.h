#pragma once
// ulra::picture: an in-memory image of `Channels` interleaved elements of
// type `T` per pixel, rows packed without padding, in one owned array. Row
// order is the producer's (pictures read back from OpenGL hold the bottom
// row first). A plain value type: copying copies the pixels, moving hands
// the array over and leaves the source empty (0 x 0), nothing is shared or
// locked.
//
// Sizes are 32-bit: a shape whose element count does not fit is refused like
// a negative one.

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "ulra/assert.h"

namespace ulra {

template <class T, int Channels>
class picture {
  static_assert(Channels > 0, "a picture has at least one channel");

 public:
  picture() = default;
  // Sets the size; the elements are not initialised.
  picture(std::int32_t width, std::int32_t height) { allocate(width, height); }
  picture(const picture& other) { *this = other; }
  picture(picture&& other) noexcept { *this = std::move(other); }
  ~picture() = default;

  picture& operator=(const picture& other) {
    if (this == &other) return *this;
    std::unique_ptr<T[]> copy;
    const std::int64_t n = element_count(other.width_, other.height_);
    if (n > 0) {
      copy.reset(new T[static_cast<std::size_t>(n)]);
      std::memcpy(copy.get(), other.data_.get(), static_cast<std::size_t>(n) * sizeof(T));
    }
    data_ = std::move(copy);
    set_sizes(other.width_, other.height_);
    return *this;
  }

  picture& operator=(picture&& other) noexcept {
    if (this == &other) return *this;
    data_ = std::move(other.data_);
    set_sizes(other.width_, other.height_);
    other.set_sizes(0, 0);
    return *this;
  }

  // Reshapes to `width` x `height`. The same size keeps the contents;
  // another size loses them (new elements are not initialised); 0 x 0 frees
  // the array. A negative or oversized shape is reported and changes nothing.
  void resize(std::int32_t width, std::int32_t height) {
    if (!ULRA_ASSERT(width >= 0 && height >= 0)) return;
    if (!ULRA_ASSERT(element_count(width, height) <= std::numeric_limits<std::int32_t>::max())) return;
    if (width == width_ && height == height_) return;
    *this = picture(width, height);
  }

  bool is_valid() const { return data_ != nullptr; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::int32_t depth() const { return depth_; }
  // Elements per row (width x channels) and in the whole array.
  std::int32_t line_size() const { return line_size_; }
  std::int32_t data_size() const { return data_size_; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }

 private:
  static std::int64_t element_count(std::int32_t width, std::int32_t height) {
    return static_cast<std::int64_t>(width) * height * Channels;
  }

  void allocate(std::int32_t width, std::int32_t height) {
    if (!ULRA_ASSERT(width >= 0 && height >= 0)) return;
    const std::int64_t n = element_count(width, height);
    if (!ULRA_ASSERT(n <= std::numeric_limits<std::int32_t>::max())) return;
    if (n > 0) data_.reset(new T[static_cast<std::size_t>(n)]);
    set_sizes(width, height);
  }

  void set_sizes(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    line_size_ = width * Channels;
    data_size_ = static_cast<std::int32_t>(element_count(width, height));
    if (data_size_ <= 0) data_.reset();
  }

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t depth_ = Channels;
  std::int32_t line_size_ = 0;
  std::int32_t data_size_ = 0;
  std::unique_ptr<T[]> data_;
};

}  // namespace ulra
