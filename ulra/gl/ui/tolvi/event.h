#pragma once
// The UI event record: what every operator action on the toolkit becomes.
// Items build one and raise it (item.h); the root queues it for the
// application's listeners. Cues store and replay the same record, the
// show-control protocol builds it, and the undo recording keeps its before
// and after states as two such records.
//
// A plain value type. A record exclusively owns its `undo_event` and
// `redo_event` (each may own further sub-events, a tree): copying copies the
// tree, assigning drops the target's own tree first, destroying frees it.
// A record is an undoable action only when both sub-events are present.
//
// Thread contract: none of its own; records are built and used on the UI
// thread and may be copied to any thread as values.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ulra/serializable.h"
#include "ulra/system/system_tools.h"

namespace ulra::tolvi {

// The id that no item carries: look-ups for it find nothing at once, and an
// item's own shortcut aimed at it addresses that item.
inline constexpr std::int32_t invalid_id = -999999999;

// Which modifier keys were held (control, alt, shift); the system tools'
// record, so that events carry exactly what the platform reports.
using key_modifiers_state = ::ulra::system::key_modifiers_state;

// The kinds the toolkit's own items raise. Other subsystems' widgets use
// further numbers, which pass through unchanged; the stored numbers are fixed.
enum class event_kind : std::int32_t {
  none = -1,
  activated = 0,
  gl_pressed = 1,
  double_click = 5,
  shortcut = 6,
  text_validated = 7,
  dragged = 8,
  resized = 9,
  dropped = 10,
  value_changed = 12,
  selection_changed = 13,
  cell_action = 14,
  closed = 18,
  collapsed = 19,
  expanded = 20,
  help = 21,
  cancelled = 23,
  contextual_menu = 24,
  copy = 28,
  paste = 29,
  maximise = 37,
  cell_enter = 39,
  cell_leave = 40,
  highlight_moved = 41,
  fold_toggled = 42,
  restore = 46,
  // --- pan-zoom slider ---
  marker_jumped = 33,
};

// Which value member carries an event's value.
enum class value_kind : std::int32_t { none = 0, real = 1, integer = 2, flag = 3 };

// Tag format (the stream operators come from `serializable`): written as the
// `<tolvi_event_v2>` element; read from it or from the older
// `<tolvi_event>` element. Reading is tolerant: unknown children are
// skipped, a misplaced closing tag is reported and reading goes on, a bad
// number fails the stream and keeps what was read; sub-events nest at most
// `max_event_depth` deep (deeper ones are reported and fail the stream).
struct event : serializable<event> {
  static constexpr int max_event_depth = 32;

  event() = default;
  // A real-valued record with value 0.
  event(std::int32_t item_type, std::int32_t item_id);
  event(std::int32_t item_type, std::int32_t item_id, std::int32_t value);
  event(std::int32_t item_type, std::int32_t item_id, double value);
  event(std::int32_t item_type, std::int32_t item_id, bool value);
  // A literal other than these three would pick a surprising overload.
  event(std::int32_t, std::int32_t, const char*) = delete;

  event(const event& other);
  event& operator=(const event& other);
  // Moves take the strings, lists and sub-event tree and leave `other`
  // without them; they never allocate. `other` may be a sub-event of the
  // target: its contents are taken before the target's own tree goes.
  event(event&& other) noexcept = default;
  event& operator=(event&& other) noexcept;
  // Sub-events go undo first, then redo.
  ~event();

  // Both sub-events present.
  bool is_undoable() const { return undo_event != nullptr && redo_event != nullptr; }

  // Writes the `<tolvi_event_v2>` element; reals as the shortest text that
  // reads back to the same value. The stream's own settings are left as
  // they were.
  void write_xml(std::ostream& os) const;
  // Reads either layout when one comes next (the record is reset first);
  // otherwise leaves the record and the stream position as they were.
  void read_xml(std::istream& is);
  void set_kind(event_kind kind) { event_type = static_cast<std::int32_t>(kind); }
  event_kind kind() const { return static_cast<event_kind>(event_type); }

  std::int32_t type = 0;
  std::int32_t event_type = -1;
  std::string event_name;
  std::int32_t id = -1;
  std::string string_id;
  std::int32_t caller_id = -1;
  std::string caller_string_id;
  std::int32_t value_type = 0;
  double d_value = 0.0;
  std::int32_t i_value = 0;
  bool b_value = false;
  std::string s_value;
  std::vector<std::int32_t> l_value;
  std::vector<std::int32_t> l_value_ids;
  bool external_trigger = false;
  bool cue_trigger = false;
  bool remote_event = false;
  bool need_remote_update = false;
  double a_data = -1.0;
  double b_data = -1.0;
  double c_data = -1.0;
  double d_data = -1.0;
  std::string s_data;
  std::int32_t mouse_state = -1;
  ::ulra::tolvi::key_modifiers_state key_modifiers_state{};
  bool network_event = false;
  std::unique_ptr<event> undo_event;
  std::unique_ptr<event> redo_event;
};

// The `<kms>` element: "<kms>\n</cd> c</ad> a</sd> s\n</kms>\n" (labels in
// the form of closing tags before their flags).
void write_kms(std::ostream& os, const key_modifiers_state& state);
// Reads a `<kms>` element when one comes next; otherwise leaves the state and
// the stream position as they were. A missing "</kms>" is reported.
void read_kms(std::istream& is, key_modifiers_state& state);

}  // namespace ulra::tolvi
