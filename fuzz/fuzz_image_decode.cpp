// Image decoding of resource bytes (PNG, JPEG, BMP): any input either gives a
// bitmap whose buffer matches its size, or null; never a crash or a huge
// allocation.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "ulra/system/image_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto image = ulra::system::decode_image(data, size);
  if (image && image->pixels.size() < static_cast<std::size_t>(image->stride) * image->height) std::abort();
  return 0;
}
