#pragma once
// The short English names under which keyboard shortcuts are shown and
// searched, and the shortcut text built from them. Pure functions, no state;
// any thread.

#include <cstdint>
#include <string>

#include "ulra/gl/ui/tolvi/input_records.h"

namespace ulra::tolvi {

// The name of a Windows virtual-key code; empty for a code without one (the
// backslash key 220 among them). F1's name ends in a blank, as menus have
// always shown it.
std::string key_name(std::int32_t key);

// "Ctrl+", "Shift+" and "Alt+" (each when held, in that order), then the
// key's name.
std::string shortcut_text(const key_shortcut& shortcut);

// The root's shortcut search (`tolvi_interface::filter_shortcuts` and the two
// searches) matches against this text, so what the operator reads is what
// the search finds.

}  // namespace ulra::tolvi
