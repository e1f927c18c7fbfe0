// The parameter reader on arbitrary text: the first byte picks a parameter
// kind (the registered ones, then the two that owners make themselves, then
// the particle conditions module that saves conditions with their tests),
// the rest is read into a fresh object. Reading must never crash, hang or
// grow without bound; and what a parameter writes after reading must read
// back into the same text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "ulra/auto_parameter.h"
#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/auto_parameter/registry.h"
#include "ulra/physics/particle/particle_conditions_module.h"

namespace {

std::unique_ptr<ulra::auto_parameter> make(std::size_t pick) {
  const auto& names = ulra::registered_auto_parameter_types();
  if (pick < names.size()) return ulra::create_auto_parameter(names[pick]);
  if (pick == names.size()) return std::make_unique<ulra::auto_parameter_float4>();
  return std::make_unique<ulra::auto_parameter_media_selection_popup>();
}

template <class T>
std::string written(const T& object) {
  std::ostringstream os;
  object.write_xml(os);
  return os.str();
}

template <class Make>
void read_write_read(const std::string& text, Make make_object) {
  auto first = make_object();
  {
    std::istringstream is(text);
    first->read_xml(is);
  }
  const std::string once = written(*first);
  auto second = make_object();
  std::istringstream is(once);
  second->read_xml(is);
  if (written(*second) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    ulra::register_auto_parameter_types();
    return true;
  }();
  (void)registered;
  if (size == 0) return 0;
  const std::size_t kinds = ulra::registered_auto_parameter_types().size() + 3;
  const std::size_t pick = data[0] % kinds;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (pick == kinds - 1)
    read_write_read(text, [] { return std::make_unique<ulra::physics::particles::particle_conditions_module>(); });
  else
    read_write_read(text, [pick] { return make(pick); });
  return 0;
}
