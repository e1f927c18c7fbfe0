#include "ulra/directory_manager.h"

namespace ulra {

void directory_manager::set_path(std::uint32_t id, const std::string& path) { paths_[id] = path; }

const std::string& directory_manager::get_path(std::uint32_t id) const {
  static const std::string empty;
  auto it = paths_.find(id);
  return it == paths_.end() ? empty : it->second;
}

}  // namespace ulra
