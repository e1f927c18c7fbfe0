#pragma once
// Maps small directory ids to folder paths. The application fills the table
// at start-up; everything else only reads it.
//
// Thread contract: `set_path` is called on the main thread during start-up,
// before other threads read the table; after that the table is read-only.
// (No lock is taken: paths are read on hot paths and returned by reference.)

#include <cstdint>
#include <map>
#include <string>

#include "ulra/noncopyable.h"
#include "ulra/singleton.h"

namespace ulra {

class directory_manager : public singleton<directory_manager>, noncopyable {
 public:
  directory_manager() = default;
  virtual ~directory_manager() = default;

  // Inserts or replaces the path of `id`; the path is stored unchanged.
  void set_path(std::uint32_t id, const std::string& path);

  // The stored path, or one shared empty string for an id without an entry.
  // The reference stays valid until the id's path is replaced or the manager
  // is destroyed.
  const std::string& get_path(std::uint32_t id) const;

 private:
  std::map<std::uint32_t, std::string> paths_;
};

}  // namespace ulra
