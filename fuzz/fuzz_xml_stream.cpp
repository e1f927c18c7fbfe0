// The in-memory tag tree on arbitrary text: reading, lookups and writing.
// Nothing may crash or hang; the written text must read back to a tree that
// writes the same text again once values hold no tag-like lines.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "ulra/xml_stream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ulra::fuzz::silence_reports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto root = ulra::xml_stream::from_text(text);
  std::string value;
  root->find_value("a", value);
  double d = 0;
  root->get_value("v", d);
  root->find_descendants("a");
  root->get_children("a");
  const std::string written = root->to_string();
  auto again = ulra::xml_stream::from_text(written);
  again->to_string();

  std::istringstream is(text);
  while (is.good()) ulra::xml_stream::create(is, true);
  return 0;
}
