// Feeds arbitrary text to the settings store's loader (the user's and the
// system's registry files), then writes the keys it kept and reads them back:
// nothing may crash, hang or grow without bound, what was kept must survive
// its own round trip, and what the writer produces is never damaged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ulra/system/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ulra::system;
  if (size > max_registry_file_bytes) return 0;  // the file reader refuses larger files
  std::string damage;
  const registry_store first = read_registry_store(std::string_view(reinterpret_cast<const char*>(data), size), damage);

  std::ostringstream written;
  write_registry_store(written, first);
  std::string again_damage;
  const registry_store second = read_registry_store(written.str(), again_damage);
  if (!again_damage.empty() || second != first) std::abort();
  return 0;
}
