#pragma once
// Section paths and ids of the version-2 profiler.
//
// A section's path is its parent's path and its label joined by one
// backslash; its id is the one-at-a-time hash of the path. Ids are what
// other systems and the recordings use to name sections, so the hash must
// not change.

#include <cstdint>
#include <string>
#include <string_view>

namespace ulra::monitoring {

// One-at-a-time hash over the bytes taken as signed chars, 32-bit unsigned
// arithmetic, start value 0.
std::uint32_t profiler_path_id(std::string_view path) noexcept;

// `parent` without its trailing slashes and backslashes, a backslash, then
// `name`; an empty parent yields `name` alone.
std::string profiler_path_join(std::string_view parent, std::string_view name);

}  // namespace ulra::monitoring
