#include "ulra/md5.h"

#include <cstring>

namespace ulra {
namespace {

constexpr std::uint32_t count_mask = 0x1FFFFFFFu;  // 2^29 - 1

inline std::uint32_t rotl(std::uint32_t x, int s) {
  return (x << s) | (x >> (32 - s));
}

inline std::uint32_t load_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void store_le32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr std::uint32_t k_table[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int shift_table[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

}  // namespace

void md5::init() {
  count_low_ = 0;
  count_high_ = 0;
  state_ = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  buffer_.fill(0);
}

const std::uint8_t* md5::transform(const std::uint8_t* data, std::size_t length) {
  for (; length >= 64; length -= 64, data += 64) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = load_le32(data + 4 * i);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
      const int round = i / 16;
      std::uint32_t f;
      int g;
      switch (round) {
        case 0:
          f = (b & c) | (~b & d);
          g = i;
          break;
        case 1:
          f = (b & d) | (c & ~d);
          g = (5 * i + 1) % 16;
          break;
        case 2:
          f = b ^ c ^ d;
          g = (3 * i + 5) % 16;
          break;
        default:
          f = c ^ (b | ~d);
          g = (7 * i) % 16;
          break;
      }
      const std::uint32_t next = b + rotl(a + f + k_table[i] + x[g], shift_table[round][i % 4]);
      a = d;
      d = c;
      c = b;
      b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }
  return data;
}

void md5::update(const std::uint8_t* data, std::size_t length) {
  const std::size_t used = count_low_ & 63u;
  // Counts: low word modulo 2^29 so that low * 8 fits the 32-bit bit count.
  const std::uint64_t sum = static_cast<std::uint64_t>(count_low_) + (length & count_mask);
  count_low_ = static_cast<std::uint32_t>(sum & count_mask);
  count_high_ += static_cast<std::uint32_t>(sum >> 29) + static_cast<std::uint32_t>(length >> 29);

  if (used != 0) {
    const std::size_t missing = 64 - used;
    if (length < missing) {
      std::memcpy(buffer_.data() + used, data, length);
      return;
    }
    std::memcpy(buffer_.data() + used, data, missing);
    transform(buffer_.data(), 64);
    data += missing;
    length -= missing;
  }
  const std::uint8_t* rest = transform(data, length & ~static_cast<std::size_t>(63));
  std::memcpy(buffer_.data(), rest, length & 63u);
}

void md5::finish(std::uint8_t digest[16]) {
  std::size_t used = count_low_ & 63u;
  buffer_[used++] = 0x80;
  if (used > 56) {
    std::memset(buffer_.data() + used, 0, 64 - used);
    transform(buffer_.data(), 64);
    used = 0;
  }
  std::memset(buffer_.data() + used, 0, 56 - used);
  store_le32(buffer_.data() + 56, count_low_ << 3);
  store_le32(buffer_.data() + 60, count_high_);
  transform(buffer_.data(), 64);
  for (int i = 0; i < 4; ++i) store_le32(digest + 4 * i, state_[i]);
}

std::string md5::digest_hex(std::string_view input) {
  update(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  std::uint8_t digest[16];
  finish(digest);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = hex[digest[i] >> 4];
    out[2 * i + 1] = hex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace ulra
