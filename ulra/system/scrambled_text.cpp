#include "ulra/system/scrambled_text.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "ulra/string_utils.h"

namespace ulra::system {
namespace {

constexpr std::size_t slice_bytes = 256 * 1024;

std::vector<unsigned char> decode_base64(const std::string& text) {
  std::vector<unsigned char> out(text.size() / 4 * 3 + 4);
  EVP_ENCODE_CTX* context = EVP_ENCODE_CTX_new();
  if (context == nullptr) return {};
  EVP_DecodeInit(context);
  int written = 0;
  int total = 0;
  // Fed in bounded steps: EVP takes int lengths.
  std::size_t offset = 0;
  bool ok = true;
  while (offset < text.size() && ok) {
    const int step = static_cast<int>(std::min<std::size_t>(text.size() - offset, 1 << 20));
    ok = EVP_DecodeUpdate(context, out.data() + total, &written,
                          reinterpret_cast<const unsigned char*>(text.data() + offset), step) >= 0;
    total += ok ? written : 0;
    offset += static_cast<std::size_t>(step);
  }
  if (ok && EVP_DecodeFinal(context, out.data() + total, &written) == 1) total += written;
  EVP_ENCODE_CTX_free(context);
  out.resize(static_cast<std::size_t>(total));
  return out;
}

void inflate_piece(std::vector<unsigned char>& input, std::string& result) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return;
  std::vector<unsigned char> output(slice_bytes);
  bool ended = false;
  for (std::size_t offset = 0; offset < input.size() && !ended; offset += slice_bytes) {
    stream.next_in = input.data() + offset;
    stream.avail_in = static_cast<uInt>(std::min(slice_bytes, input.size() - offset));
    do {
      stream.next_out = output.data();
      stream.avail_out = static_cast<uInt>(output.size());
      const int status = inflate(&stream, Z_NO_FLUSH);
      result.append(reinterpret_cast<const char*>(output.data()), output.size() - stream.avail_out);
      if (status == Z_STREAM_END) ended = true;
      if (status != Z_OK) break;  // the end, or damage: keep what came out
    } while (stream.avail_out == 0 && !ended);
    if (!ended && stream.avail_in != 0) break;  // stopped by an error
  }
  inflateEnd(&stream);
}

}  // namespace

std::string decode_scrambled_text(const std::string& stored) {
  std::string result;
  for (const std::string& piece : string_utils::split(stored, '*')) {
    std::vector<unsigned char> bytes = decode_base64(piece);
    for (unsigned char& b : bytes) b ^= scramble_key;
    inflate_piece(bytes, result);
  }
  std::replace(result.begin(), result.end(), '\r', '\n');
  return result;
}

std::string scramble_text(const std::string& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<unsigned char> packed(size);
  if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return {};
  packed.resize(size);
  for (unsigned char& b : packed) b ^= scramble_key;
  std::string text(4 * ((packed.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), packed.data(), static_cast<int>(packed.size()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

}  // namespace ulra::system
