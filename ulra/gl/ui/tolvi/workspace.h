#pragma once
// The built-in window layouts of the five workspace slots
// (`tolvi_interface::save_workspace`, `load_workspace`): a slot whose text is
// no `<tolvi_workspace>` element falls back to its entry here. Slot 0 is the
// empty workspace; slots 1 to 4 place the product's own windows by id.
//
// Thread contract: the table is built once, without a race, and never
// changes.

#include <array>
#include <cstdint>
#include <string>

namespace ulra::tolvi {

inline constexpr std::int32_t workspace_slot_count = 5;

const std::array<std::string, workspace_slot_count>& default_workspaces();

}  // namespace ulra::tolvi
