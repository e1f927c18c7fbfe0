#pragma once
// The records of keyboard shortcuts and drags that items keep and the root
// fills.

#include <cstdint>
#include <string>
#include <vector>

#include "ulra/bit_field.h"

namespace ulra::tolvi {

// One keyboard shortcut. Key codes are Windows virtual-key codes (the
// toolkit's key space); bit n of `key_states` lets it fire in key state n
// (1 first press, 2 repeat, 3 release). In an item's own shortcut a
// `command_id` of `invalid_id` addresses the item itself.
struct key_shortcut {
  std::int32_t key = 0;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  std::int32_t command_id = 0;
  bit_field<std::uint32_t> key_states;
  std::string description;
  std::string name;
  std::string group;
  bool in_modal = false;
};

// What is dragged: the source item's ids, the dragged item and its text, and
// the rows (with their ids) of a list drag.
struct drag_record {
  std::int32_t source_id = -999999999;
  std::string source_string_id;
  std::int32_t item_id = -999999999;
  std::string text;
  std::vector<std::int32_t> rows;
  std::vector<std::int32_t> row_ids;
  // --- drawing ---
  // The skin picture drawn beside the pointer while dragging (46: none; a
  // list uses 65 for one row, 66 for several).
  std::int32_t cursor_skin_type = 46;
};

}  // namespace ulra::tolvi
