#pragma once
// The pointer, cursor and keyboard tools: the cursor shape over the
// toolkit's widgets, hiding the pointer while a slider is dragged, moving
// the pointer, synthesised clicks and keys (replayed UI events, remote
// pointers of the video stream) and the Ctrl, Alt and Shift states stored in
// UI events.
//
// On X11: the pointer is moved with XWarpPointer and read with
// XQueryPointer; clicks and keys are synthesised through the XTest
// extension; cursors are the cursor font's shapes standing for the standard
// Windows cursors. Key codes stay Windows virtual-key codes (the toolkit's key
// space) and are translated to key symbols here. X has no pointer display
// counter: a hidden pointer is a blank cursor on the focused window, and the
// counter is kept here. X has no per-thread keyboard state either:
// `set_modifier_keys` presses or releases the modifier keys that differ.
//
// Without an X display every call does nothing and answers false or 0 (one
// WARNING record for the process).
//
// Thread contract: main thread only. The object owns its own display
// connection; window handles are X window ids.

#include <cstdint>
#include <map>

#include "ulra/singleton.h"

namespace ulra::system {

struct key_modifiers_state {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool operator==(const key_modifiers_state&) const = default;
};

class system_tools : public singleton<system_tools> {
 public:
  // Screen coordinates; (0, 0) without a display.
  void get_cursor_position(std::int32_t& x, std::int32_t& y);
  bool set_cursor_position(std::int32_t x, std::int32_t y);
  // Client coordinates of `window`.
  void set_cursor_position_in_window(std::int32_t x, std::int32_t y, unsigned long window);

  // Standard cursor numbers (32512 to 32516, 32642 to 32651 except 32647)
  // get their cursor-font shapes; every other number is the program's own
  // cursor, the resource "<number>.png" (image_resource.h) with its hot spot
  // at the top-left corner, or the arrow where there is none (reported once
  // per number). The cursor is set on the window that
  // has the input focus. Returns the previous cursor (an X cursor id, 0 for
  // none).
  unsigned long set_cursor(std::uint32_t id);

  void show_cursor();
  void hide_cursor();
  // The display counter: 0 or more while the pointer shows.
  int cursor_display_counter() const { return display_counter_; }

  // 0 left, 1 middle, 2 right: a press, then a release, where the pointer
  // is. Other values send nothing (a WARNING record).
  void send_mouse_click(std::int32_t button);

  // The connection (an X `Display*`), null without a display.
  void* display() const { return display_; }

  ~system_tools();
  system_tools(const system_tools&) = delete;
  system_tools& operator=(const system_tools&) = delete;

 private:
  friend class singleton<system_tools>;
  system_tools();
  void apply_cursor(unsigned long cursor);

  void* display_ = nullptr;
  unsigned long current_cursor_ = 0;
  std::map<std::uint32_t, unsigned long> cursors_;  // by cursor number, freed with the object
  unsigned long blank_cursor_ = 0;
  int display_counter_ = 0;
};

key_modifiers_state get_modifier_keys();
bool set_modifier_keys(bool ctrl, bool shift, bool alt);
// Event kind 3 releases the key, every other kind presses it. Returns the
// number of events sent (0 for a key without a key symbol here).
std::uint32_t send_key_event(std::uint16_t virtual_key, std::int32_t kind);

// The key symbol a Windows virtual-key code stands for (0 when none).
unsigned long virtual_key_to_keysym(std::uint16_t virtual_key);

}  // namespace ulra::system
