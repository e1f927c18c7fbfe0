#pragma once
// The operator's log window: the records of a log manager's store as
// coloured lines, filtered by a module prefix and by the level switches, with
// automatic opening on new errors or warnings, a reminder of recent errors, a
// clear button and the list of connected systems with a switch per system
// that shows or hides that system's records.
//
// The product makes an empty top-level container titled "Logs" and hands it
// to `build_tolvi`; from then on it calls `update_tolvi` once per frame and
// routes the window's events to `on_event`. Every control is identified by
// the window's id plus a fixed offset (`control`) and looked up again each
// time it is needed, so a control the operator closed or another panel
// removed only skips the work that uses it.
//
// State: the level filter bits, the store and the servers-changed flag stay
// in the log manager (the bits also decide whether VERBOSE records are
// admitted at all). Everything else the window shows from is the panel's:
// the window id, the module filter, the two auto-show flags, the last shown
// and last checked sequence numbers, the module count put into the combo box
// and the last inner width of the message list. Only the UI thread reads and
// writes them; the store is read through the log manager's own locked
// queries.
//
// Thread contract: UI thread only. The log manager and its network log must
// outlive the panel; the window is owned by the toolkit root, never by the
// panel.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ulra/gl/ui/tolvi/event.h"

namespace ulra {
class log_manager;
struct log_record;
}  // namespace ulra

namespace ulra::tolvi {

class container;
class item;
struct rgba;

class log_window {
 public:
  // Offsets from the window's id; stored in events and UI state files.
  enum class control : std::int32_t {
    window = 0,
    options = 1,             // "Log Options"
    modules = 2,             // combo box "Modules"
    errors = 3,              // toggle, level bit 2
    warnings = 4,            // toggle, level bit 1
    infos = 5,               // toggle, level bit 0
    recent_errors = 7,       // widget "Recent Errors"
    show_errors = 8,         // button "Show Errors"
    messages = 9,            // widget "Log Messages"
    auto_show_error = 15,    // toggle
    auto_show_warning = 16,  // toggle
    clear_logs = 17,         // button "Clear Logs"
    server_area = 18,        // widget "Connected Servers"
    visibility_widget = 19,  // widget "Visibility Widget"
    servers = 21,            // list "Active Servers"
    list_widget = 22,        // widget "List Widget"
    server_row = 23,         // widget "Horizontal List Items Widget"
    display = 24,            // widget "Logs Display Widget"
    visibility = 25,         // one toggle per server row
    verbose = 26,            // toggle, level bit 5
  };

  // The message list keeps at most this many times the store's per-level
  // cap of lines: as many as the store can hold.
  static constexpr std::int32_t level_count = 6;
  static constexpr std::int32_t line_height = 20;
  static constexpr std::int32_t control_width = 80;
  static constexpr std::int32_t combo_width = 180;
  // The toolkit's standard item height, also the room of a scroll bar.
  static constexpr std::int32_t standard_item_size = 16;
  static constexpr std::int32_t auto_show_skin_type = 112;
  static constexpr std::int32_t visibility_skin_type = 40;

  explicit log_window(log_manager& manager);
  log_window(const log_window&) = delete;
  log_window& operator=(const log_window&) = delete;

  // Builds the panel into `window` (nothing for null); the window's id
  // becomes the base of every control id.
  void build_tolvi(container* window);
  // The per-frame refresh: new errors and warnings (auto-show, "Recent
  // Errors") even while the window is hidden; the controls and the message
  // lines only while it is shown. New records are appended as lines (the
  // list is laid out only when lines change), and the view follows them
  // while it is at the end.
  void update_tolvi();
  // Reacts to the window's controls; nothing before `build_tolvi`.
  void on_event(const event& e);
  // Replaces the module filter and the level bits, then rebuilds the lines
  // from the store. Before `build_tolvi` only the filter is stored.
  void set_filter(const std::string& module_prefix, std::uint32_t level_bits);

  // False until the window is built and while it cannot be found.
  bool is_window_visible() const;
  // Whether the window is the root's front-most top-level container.
  bool is_window_on_top() const;
  // With `bring_to_front` the container's own showing (which puts a shown
  // top-level window in front); otherwise only its visibility flag.
  void set_window_visible(bool visible, bool bring_to_front);

  // Builds or refreshes the server list of `window` from the network log.
  void build_server_list(container* window);
  // Fits the message lines to the list's inner width, and the server list
  // to the message list's width.
  void layout_messages();
  // Shows or hides "Recent Errors" and fits the message list again.
  void show_recent_errors(bool shown);

  std::int32_t window_base_id() const { return base_id_; }
  const std::string& module_filter() const { return module_filter_; }
  bool auto_show_on_error() const { return auto_show_on_error_; }
  bool auto_show_on_warning() const { return auto_show_on_warning_; }
  std::int64_t last_shown_sequence() const { return last_shown_; }

  // The line colour and skin type of a level.
  static rgba level_colour(std::int32_t level);
  static std::int32_t level_skin_type(std::int32_t level);

 private:
  container* find_window() const;
  // The control at `offset` of the item type, inside the window.
  item* find_control(control offset, std::int32_t type) const;
  container* find_container(control offset) const;
  void full_refresh();
  // True when a record of `level` newer than `last_check` is stored; moves
  // `last_check` to the newest stored sequence number.
  bool check_new_records(std::int32_t level, std::int64_t& last_check);
  // Sets a level filter bit that is clear (the lines are rebuilt then).
  void admit_level(std::int32_t level);
  void refresh_module_combo();
  void refresh_level_toggles();
  void refresh_messages();
  bool record_shown(const log_record& record, const std::string& own_name) const;
  // Sizes "Log Messages" to the room the option column and the server list
  // leave in the window; true when its size changed.
  bool fit_message_list();

  log_manager& manager_;
  std::int32_t base_id_ = invalid_id;
  std::string module_filter_;
  bool auto_show_on_error_ = true;
  bool auto_show_on_warning_ = true;
  std::int64_t last_shown_ = -1;
  std::int64_t last_error_check_ = -1;
  std::int64_t last_warning_check_ = -1;
  std::size_t combo_module_count_ = 0;
  std::int32_t last_inner_width_ = 0;
};

}  // namespace ulra::tolvi
