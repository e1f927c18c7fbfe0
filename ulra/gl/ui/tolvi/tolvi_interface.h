#pragma once
// The single root of the toolkit's item tree. It owns the top-level
// containers (the last one is in front), the menu bar, the status bar and the
// contextual pop-up; it points to the open pop-up, the focus, hover and drop
// target items; it finds items by id for the rest of the program (with an id
// cache and rate-limited diagnostics); and it queues the events items raise.
//
// Creation: `instance` creates the root on first use, from any thread, once
// (the singleton's per-type lock and atomics; no data race). It lives until
// the process ends; `destroy` is for tests and shutdown.
//
// Thread contract: everything else runs on the UI thread (or on the draw
// thread while the UI thread waits for it); the root takes no locks of its
// own.
//
// Seams for tests: `modifier_keys` (the platform's Ctrl/Alt/Shift state) and
// the process clock (the diagnostics' rate limits).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/noncopyable.h"
#include "ulra/singleton.h"
#include "ulra/timing/report_throttle.h"
#include "ulra/undo_manager.h"

namespace ulra::tolvi {

class tolvi_interface : public undoable_object, public singleton<tolvi_interface>, noncopyable {
 public:
  tolvi_interface();
  // Deletes the top-level containers, then the contextual pop-up, the menu
  // bar and the status bar.
  ~tolvi_interface() override;

  // The root's undo actions are named "tolvi_action"; their states are
  // events in the tag format.
  const std::string& get_type_id() const override;
  // A new action with the given one's two states swapped.
  std::unique_ptr<undo_action> create_reverse_action(const undo_action& action) override;
  // Reads the action's first state as an event, brings the container of its
  // item to the front, replays it and dispatches it.
  void apply_undo(const undo_action& action) override;

  // --- look-ups (type 0: any; the invalid id finds nothing at once) -----------

  // The general look-up: cache, top-level containers' own ids, the menu bar,
  // the pop-ups and the status bar, then every top-level container.
  item* get_item(std::int32_t id, std::int32_t type = 0);
  item* get_item_by_name(std::int32_t id, const std::string& string_id, std::int32_t type = 0);
  // As `get_item`, without reading or filling the cache.
  item* lookup_item(std::int32_t id, std::int32_t type = 0);
  // Inside the top-level containers whose id is `container_id` (the last hit).
  item* find_item(std::int32_t container_id, std::int32_t id, std::int32_t type = 0);
  std::vector<item*> get_items(std::int32_t id, std::int32_t type = 0);
  // True when the item's type is `type`; a mismatch is logged (rate-limited)
  // with the diagnostics on.
  bool check_item_type(const item* it, std::int32_t type);
  container* get_top_container(std::int32_t id, std::int32_t type = 0);
  // Id of the first top-level container holding the item; -1 when none.
  std::int32_t get_top_container_of(std::int32_t item_id);

  // --- top-level containers and front objects ----------------------------------

  // Takes ownership; one already held is only shown.
  void add_container(container* c);
  // As `add_container`, keeping the container's position.
  void push_container(container* c);
  // Gives the container back (or deletes it with `destroy`).
  void remove_container(container* c, bool destroy);
  void set_foreground_container(container* c);
  void set_foreground_container_by_id(std::int32_t id);
  void set_containers_visible(bool visible);
  void hide_containers();
  void cycle_containers(bool forward);
  const std::vector<container*>& get_top_containers() const { return top_containers_; }
  container* get_front_container() const { return top_containers_.empty() ? nullptr : top_containers_.back(); }

  // Takes ownership of the bar (null allowed), deleting the previous one,
  // and places it at the top (menu) or bottom (status) across the window.
  void set_menu(container* menu);
  void set_status_bar(container* status);
  container* get_menu() const { return menu_bar_; }
  container* get_status_bar() const { return status_bar_; }
  // Owned pop-up of a right click on empty space.
  void set_context_pop_up(container* pop_up);

  void set_focus(item* it);
  // Drops every reference to an item being destroyed (top-level list, bars,
  // focus, hover, drop target, pop-up, open menu entry) without calling it.
  void forget(const item* it);
  item* get_focus() const { return focus_item_; }
  item* get_hover() const { return hover_item_; }
  void set_hover(item* it) { hover_item_ = it; }
  // Hides the open pop-up (it raises kind 23), then shows the new one and
  // gives it the focus. Not owned.
  void set_pop_up(container* pop_up);
  container* get_pop_up() const { return pop_up_; }
  // Opening a menu-bar entry records the open entry; `close_menu` closes it.
  void set_open_menu(item* entry);
  item* get_open_menu_entry() const { return open_menu_entry_; }
  bool is_menu_open() const { return menu_open_; }
  void close_menu();

  // --- events ------------------------------------------------------------------

  // Queues a copy for the listeners, with the current pointer state.
  void post_event(const event& e);
  // Queues an item's callback with its event (run at the next processing).
  void post_internal_event(event e, std::function<void(event&)> callback);
  const std::vector<event>& queued_events() const { return event_queue_; }
  std::size_t internal_event_count() const { return internal_events_.size(); }

  // Runs the queued item callbacks, then dispatches the queued events, each
  // stage until it is empty (so work queued meanwhile runs in the same call).
  // Queues are moved out before they run: listeners may post, dispatch and
  // change the tree.
  void process_events();
  // The listener gets the event (unless its id is the invalid id); an event
  // carrying both its before and after states, not raised by a cue, is then
  // recorded as an undo action while the root's and the manager's undo are
  // on.
  void dispatch_event(event e);
  // Replays an event on every item with its id and string id, with the same
  // undo recording; the listener is not called.
  void apply_event(const event& e);
  // The listeners: the plain function is preferred over the callable.
  void set_event_function(void (*fn)(const event&)) { event_function_ = fn; }
  void set_event_callback(std::function<void(const event&)> callback) { event_callback_ = std::move(callback); }

  // --- state read by items -------------------------------------------------------

  bool is_ui_shown() const { return ui_shown_; }
  void set_ui_shown(bool shown) { ui_shown_ = shown; }
  bool is_modal() const { return modal_; }
  void set_modal(bool modal) { modal_ = modal; }
  std::int32_t get_pointer_state() const { return pointer_state_; }
  std::uint64_t get_frame_counter() const { return frame_counter_; }
  const font_descriptor& get_default_font() const { return default_font_; }
  void set_window_size(std::int32_t width, std::int32_t height);
  // The root's default UI colours (first: the frame colour's base).
  const rgba& ui_colour(std::size_t i) const { return ui_colours_[i < 4 ? i : 0]; }

  // The platform's modifier keys; tests install their own.
  std::function<key_modifiers_state()> modifier_keys;

  // --- workspace layouts ---
  // Five slots of window layouts (`<tolvi_workspace>` texts, one line each):
  // slot 0 the layout in force at the last project save, 1 to 4 the
  // operator's. Slot numbers outside 0 to 4 change nothing and give false.
  // Writes the top-level containers' placement into the slot.
  bool save_workspace(std::int32_t slot);
  // Applies the slot's text, or the slot's built-in default when the text is
  // no workspace element, then delivers the events raised meanwhile; true
  // when the element was read to its end.
  bool load_workspace(std::int32_t slot);
  // Every slot takes its built-in default text.
  void reset_workspaces();
  const std::string& get_workspace(std::int32_t slot) const;
  bool set_workspace(std::int32_t slot, const std::string& text);

 private:
  // The top-level containers' own ids, last first.
  item* own_id_lookup(std::int32_t id, const std::string* string_id);
  // The menu bar, the pop-ups and the status bar (any type).
  item* front_object_lookup(std::int32_t id, const std::string* string_id);
  // Every top-level container, last first (any type), and the one holding
  // the hit.
  std::pair<item*, container*> long_way(std::int32_t id, const std::string* string_id);
  void long_way_note(timing::report_throttle& throttle, std::int32_t id, std::int32_t type, const item* found);
  item* typed(item* it, std::int32_t type);
  bool append_container(container* c, bool keep_position);

  item* focus_item_ = nullptr;
  item* hover_item_ = nullptr;
  item* drop_target_ = nullptr;
  std::vector<container*> top_containers_;  // owned
  container* menu_bar_ = nullptr;           // owned
  container* context_pop_up_ = nullptr;     // owned
  container* status_bar_ = nullptr;         // owned
  container* pop_up_ = nullptr;
  std::map<std::int32_t, std::int32_t> container_of_item_;
  bool ui_shown_ = true;
  bool modal_ = false;
  std::uint64_t frame_counter_ = 0;
  rgba ui_colours_[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}};
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t pointer_state_ = 1;
  bool menu_open_ = false;
  item* open_menu_entry_ = nullptr;
  void record_undo(const event& e);

  void (*event_function_)(const event&) = nullptr;
  std::function<void(const event&)> event_callback_;
  std::vector<std::pair<event, std::function<void(event&)>>> internal_events_;
  std::vector<event> event_queue_;
  font_descriptor default_font_;

  timing::report_throttle get_item_note_{1000};
  timing::report_throttle get_item_by_name_note_{1000};
  timing::report_throttle lookup_item_note_{1000};
  timing::report_throttle type_note_{5000};

  // --- workspace layouts ---
  std::array<std::string, 5> workspaces_;
};

}  // namespace ulra::tolvi
