#include "ulra/auto_parameter/registry.h"

#include <memory>

#include "ulra/auto_parameter.h"
#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/colour.h"
#include "ulra/auto_parameter/numeric.h"

namespace ulra {
namespace {

struct entry {
  const std::string& (*type_name)();
  auto_parameter_creator create;
};

template <class Kind>
entry make_entry() {
  return {&Kind::get_type_name, [] { return std::make_unique<Kind>(); }};
}

// Every kind re-creatable from a saved element, in type-name order. float4
// and the media choice are left out on purpose: owners make them themselves.
const std::vector<entry>& entries() {
  static const std::vector<entry> list = {
      make_entry<auto_parameter_bool>(),
      make_entry<auto_parameter_button>(),
      make_entry<auto_parameter_color_interpolation>(),
      make_entry<auto_parameter_color_picker>(),
      make_entry<auto_parameter_condition>(),
      make_entry<auto_parameter_float>(),
      make_entry<auto_parameter_float2>(),
      make_entry<auto_parameter_float3>(),
      make_entry<auto_parameter_float3_interpolation>(),
      make_entry<auto_parameter_float_interpolation>(),
      make_entry<auto_parameter_int>(),
      make_entry<auto_parameter_selection>(),
      make_entry<auto_parameter_text>(),
      make_entry<auto_parameter_time>(),
  };
  return list;
}

}  // namespace

void register_auto_parameter_types() {
  auto& registry = auto_parameter_registry();
  for (const auto& e : entries()) registry[e.type_name()] = e.create;
}

const std::vector<std::string>& registered_auto_parameter_types() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& e : entries()) out.push_back(e.type_name());
    return out;
  }();
  return names;
}

}  // namespace ulra
