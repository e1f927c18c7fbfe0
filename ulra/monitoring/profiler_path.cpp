#include "ulra/monitoring/profiler_path.h"

namespace ulra::monitoring {

std::uint32_t profiler_path_id(std::string_view path) noexcept {
  std::uint32_t h = 0;
  for (const char c : path) {
    h += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    h *= 1025u;
    h ^= h >> 6;
  }
  h *= 9u;
  h ^= h >> 11;
  h *= 32769u;
  return h;
}

std::string profiler_path_join(std::string_view parent, std::string_view name) {
  while (!parent.empty() && (parent.back() == '\\' || parent.back() == '/')) parent.remove_suffix(1);
  if (parent.empty()) return std::string(name);
  std::string out;
  out.reserve(parent.size() + 1 + name.size());
  out.append(parent);
  out.push_back('\\');
  out.append(name);
  return out;
}

}  // namespace ulra::monitoring
