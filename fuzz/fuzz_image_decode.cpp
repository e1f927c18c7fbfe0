// Image decoding of resource bytes (PNG, JPEG, BMP): any input either gives a
// bitmap whose buffer matches its size, or null; never a crash or a huge
// allocation.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ulra/report_hooks.h"
#include "ulra/system/image_resource.h"

namespace {
void ignore_report(const char*, const char*, std::uint32_t, const char*) {}
void ignore_log(int, const std::string&, const std::string&) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ulra::report_hooks::assert_hook.store(&ignore_report);
  ulra::report_hooks::log_hook.store(&ignore_log);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto image = ulra::system::decode_image(data, size);
  if (image && image->pixels.size() < static_cast<std::size_t>(image->stride) * image->height) std::abort();
  return 0;
}
