#pragma once
// The file format of a settings store (registry.h): keys holding named
// values, in the tag format.
//
//   <registry>
//   <key>
//   <path>
//   Software\OSK\software
//   </path>
//   <value>
//   <name>
//   ProjectsDir
//   </name>
//   <type>
//   1
//   </type>
//   <data>
//   /shows
//   </data>
//   </value>
//   </key>
//   </registry>
//
// The reader keeps every key it can read: at a damaged spot it keeps the key
// and the values read so far, notes the damage, skips to the next "<key>" and
// goes on, so a fault in the middle of the file does not cost the keys after
// it. A key path that appears twice is read as one key.
//
// Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace ulra::system {

// A store file larger than this is not read (a settings store holds a few
// dozen values).
inline constexpr std::size_t max_registry_file_bytes = 4 * 1024 * 1024;

inline constexpr std::int32_t registry_type_text = 1;   // REG_SZ
inline constexpr std::int32_t registry_type_dword = 4;  // REG_DWORD

struct registry_value {
  std::string name;
  std::int32_t type = registry_type_text;
  std::string data;  // text, or the decimal number of a REG_DWORD value
  bool operator==(const registry_value&) const = default;
};

struct registry_key {
  std::string path;
  std::vector<registry_value> values;
  bool operator==(const registry_key&) const = default;
};

using registry_store = std::vector<registry_key>;

// Key paths compare without regard to letter case, "/" standing for "\".
bool same_registry_key(std::string_view a, std::string_view b);

// Reads a store from the text of its file. `damage` is empty for a sound
// file, else it describes the first fault ("at byte 120 in key Software\x:
// ...").
registry_store read_registry_store(std::string_view text, std::string& damage);

void write_registry_store(std::ostream& os, const registry_store& store);

}  // namespace ulra::system
