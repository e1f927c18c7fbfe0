// Feeds arbitrary text to the settings element's reader (the configuration's
// part of a project data store, also received from other systems), then
// writes the result and reads it back: nothing may crash, hang or grow
// without bound, and what was accepted must survive its own round trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "ulra/config_singleton.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ulra::config_singleton::destroy();
  auto& config = *ulra::config_singleton::instance();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  config.read_xml(in);

  std::ostringstream first;
  config.write_xml(first);
  std::istringstream again(first.str());
  config.read_xml(again);
  std::ostringstream second;
  config.write_xml(second);
  if (first.str() != second.str()) std::abort();
  return 0;
}
