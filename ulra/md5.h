#pragma once
// MD5 message digest (RFC 1321) of a byte string, as lower-case hexadecimal.
// The projector-control devices use it to answer their projectors' login
// challenges; it is not meant as a security primitive.
//
//   std::string hex = ulra::md5().digest_hex(salt + password);

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ulra {

class md5 {
 public:
  md5() { init(); }

  // Resets the context: counts to 0, state to the RFC 1321 initial values.
  void init();

  // Hashes every byte of `input` (embedded zero bytes included), finishes the
  // digest and returns its 16 bytes as 32 lower-case hexadecimal characters.
  // The context is finished afterwards; call `init` before hashing again.
  std::string digest_hex(std::string_view input);

  // Runs the compression function over `length` bytes of `data`, a whole
  // number of 64-byte blocks (a partial tail is left alone). Returns the
  // position after the last block consumed.
  const std::uint8_t* transform(const std::uint8_t* data, std::size_t length);

 private:
  void update(const std::uint8_t* data, std::size_t length);
  void finish(std::uint8_t digest[16]);

  std::uint32_t count_low_ = 0;   // bytes hashed, modulo 2^29
  std::uint32_t count_high_ = 0;  // bytes hashed divided by 2^29
  std::array<std::uint32_t, 4> state_{};
  std::array<std::uint8_t, 64> buffer_{};
};

}  // namespace ulra
