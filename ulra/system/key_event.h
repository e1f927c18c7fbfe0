#pragma once
// One raw key message as the window hands it on: listeners of the UI
// toolkit's key signal receive every press and release, whatever the items
// do with it.

#include <cstdint>

namespace ulra::system {

struct key_event {
  std::int32_t key = 0;    // Windows virtual-key code (the toolkit's key space)
  std::int32_t state = 0;  // 1 pressed, 3 released; other values are passed through
};

}  // namespace ulra::system
