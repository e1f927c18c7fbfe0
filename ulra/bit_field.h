#pragma once
// Flags stored as the bits of one integer and addressed by index. An index
// past the width of the integer is reported through the assertion helper and
// has no effect (reads yield false).

#include <cstdint>
#include <type_traits>

#include "ulra/assert.h"

namespace ulra {

template <class T = std::uint32_t>
class bit_field {
  static_assert(std::is_integral_v<T>, "bit_field needs an integer type");

 public:
  using type = T;

  constexpr bit_field() = default;
  constexpr explicit bit_field(T value) : value_(value) {}

  bool get_bit_value(std::uint8_t bit) const {
    if (!ULRA_ASSERT_MSG(bit < (int)sizeof( type ) * 8, "bit_field::get_bit_value : invalid bit index"))
      return false;
    return (static_cast<std::make_unsigned_t<T>>(value_) >> bit) & 1u;
  }

  void set_bit_value(std::uint8_t bit, bool value) {
    if (!ULRA_ASSERT_MSG(bit < (int)sizeof( type ) * 8, "bit_field::set_bit_value : invalid bit index"))
      return;
    using unsigned_type = std::make_unsigned_t<T>;
    const auto mask = static_cast<unsigned_type>(unsigned_type{1} << bit);
    auto v = static_cast<unsigned_type>(value_);
    v = value ? static_cast<unsigned_type>(v | mask) : static_cast<unsigned_type>(v & ~mask);
    value_ = static_cast<T>(v);
  }

  // Sets three bits to 1; each index is checked on its own, so a bad one only
  // skips its own bit.
  void set_bits(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    set_bit_value(a, true);
    set_bit_value(b, true);
    set_bit_value(c, true);
  }

  constexpr T value() const { return value_; }
  constexpr void set_value(T value) { value_ = value; }

  friend constexpr bool operator==(const bit_field&, const bit_field&) = default;

 private:
  T value_ = 0;
};

}  // namespace ulra
