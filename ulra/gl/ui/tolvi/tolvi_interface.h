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

#include "ulra/gl/program.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/draw.h"
#include "ulra/gl/ui/tolvi/skin.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/noncopyable.h"
#include "ulra/signal.h"
#include "ulra/singleton.h"
#include "ulra/system/key_event.h"
#include "ulra/timing/report_throttle.h"
#include "ulra/undo_manager.h"

namespace ulra::gl {
class framebuffer;
}  // namespace ulra::gl

namespace ulra::tolvi {

enum class ui_state_read : std::int32_t;  // ui_state_file.h
class message_box;  // message_box.h
class color_picker;  // color_picker.h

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

  // Queues the event (a copy, or the moved record) for the listeners, with
  // the current pointer state.
  void post_event(const event& e);
  void post_event(event&& e);
  // Queues an item's callback with its event (run at the next processing).
  void post_internal_event(event e, std::function<void(event&)> callback);
  const std::vector<event>& queued_events() const { return event_queue_; }
  std::size_t internal_event_count() const { return internal_events_.size(); }

  // Runs the queued item callbacks, then dispatches the queued events, each
  // stage until it is empty (so work queued meanwhile runs in the same call),
  // for at most `max_event_rounds` rounds per stage: what a feedback loop
  // keeps queuing beyond that waits for the next call, and is reported.
  // Queues are moved out before they run: listeners may post, dispatch and
  // change the tree.
  void process_events();
  static constexpr std::size_t max_event_rounds = 64;
  // The listener gets the event (unless its id is the invalid id); an event
  // carrying both its before and after states, not raised by a cue, is then
  // recorded as an undo action while the root's and the manager's undo are
  // on.
  void dispatch_event(const event& e);
  // Replays an event on every item with its id and string id, with the same
  // undo recording; the listener is not called.
  void apply_event(const event& e);
  // The listeners: the plain function is preferred over the callable.
  void set_event_function(void (*fn)(const event&)) { event_function_ = fn; }
  void set_event_callback(std::function<void(const event&)> callback) { event_callback_ = std::move(callback); }

  // --- state read by items -------------------------------------------------------

  bool is_ui_shown() const { return ui_shown_; }
  void set_ui_shown(bool shown);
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

  // --- pointer and keyboard input ------------------------------------------------
  //
  // The window hands every pointer and key message of the UI area to these
  // entries (client pixels; button 0 left, 1 middle, 2 right, -1 none; codes
  // of `pointer_code`, -1 accepted as a drag). They pick, hover, focus,
  // drag and drop, zoom and pan, call the items' input operations, fire
  // shortcuts and end by processing the queued events. Listeners of the two
  // signals get every raw message and must not call back into these entries.

  bool on_mouse(std::int32_t x, std::int32_t y, std::int32_t button, std::int32_t code);
  bool on_mouse_move(std::int32_t x, std::int32_t y);
  // Key states: 1 pressed (again without a release: a repeat), 3 released.
  bool on_key(std::int32_t key, std::int32_t state);
  bool on_char(std::uint32_t character);
  // The item under the pointer: the pop-up, the menu bar and status bar
  // (unzoomed), then the top-level containers by layer, front first; with
  // `raise` the hit container comes to the front.
  item* pick(const pick_options& options, bool raise);
  // Hands records no item consumed to the pointer function (else the
  // callback), in order; Ctrl and Shift are refreshed, Alt kept as recorded.
  void emit_mouse_data(const mouse_data& record);
  void set_mouse_function(void (*fn)(const mouse_data&)) { mouse_function_ = fn; }
  void set_mouse_callback(std::function<void(const mouse_data&)> callback) { mouse_callback_ = std::move(callback); }
  // The record of the current message (positions in zoomed UI pixels
  // outside an item call) and the one taken at the start of it.
  const mouse_event& get_mouse_event() const { return mouse_; }
  const mouse_event& get_previous_pointer() const { return previous_; }
  ivec2 get_mouse_position() const { return mouse_position_zoomed_; }
  std::int32_t get_mouse_button() const { return mouse_.pointer_button; }
  ivec2 get_press_position() const { return press_position_zoomed_; }
  ivec2 get_press_position_raw() const { return press_position_raw_; }

  // Refused while a drag runs; the next release drops on the accepting item.
  bool start_drag(const drag_record& record);
  bool is_dragging() const { return dragging_; }
  bool is_drop_accepted() const { return drop_accepted_; }
  const drag_record& get_drag() const { return drag_; }
  item* get_drop_target() const { return drop_target_; }

  // An equal shortcut (same key and modifiers, a shared key state) is
  // replaced; the new one goes last.
  void add_shortcut(const key_shortcut& shortcut);
  void add_container_shortcut(std::int32_t container_id, const key_shortcut& shortcut);
  // Global ones first, then by container id.
  std::vector<key_shortcut> get_shortcuts_for_command(std::int32_t command_id) const;

  bool is_zooming() const { return zooming_; }
  void set_drag_zoom(bool flag) { drag_zoom_ = flag; }
  void set_wheel_zoom(bool flag) { wheel_zoom_ = flag; }
  // The X window the input comes from (0: none); cursor warps are relative
  // to its client area.
  void set_input_window(unsigned long window) { input_window_ = window; }
  unsigned long get_input_window() const { return input_window_; }

  ulra::signal<const mouse_data&> mouse_signal;
  ulra::signal<const system::key_event&> key_signal;

  // --- top-level arrangement -----------------------------------------------------

  // Keeps every top-level container inside the visible area, below the menu
  // bar; their placement becomes fixed.
  void clamp_containers_to_window();
  // Maximises onto a display area (step 0: the largest; -1/+1: the one
  // before or after the area nearest the container's centre) and restores.
  // Only containers with the maximise button; both dispatch kind 9 at once.
  void fit_container_to_display(container* c, std::int32_t step);
  void restore_container(container* c, std::int32_t step);
  // The title-bar move of a drag: old position plus the pointer's movement,
  // snapped to the window edges and the other shown top-level containers
  // within the snap distance.
  void snap_container(container* c, const mouse_event& drag);
  void centre_container(container* c);
  // Opens the pop-up at the pointer, kept inside the window above the
  // status bar, as the current pop-up with the menu mode on.
  void open_pop_up_at_pointer(container* pop_up);

  // --- view geometry read by input and arrangement -------------------------------

  struct display_area {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
  };
  float get_zoom(bool with_scale = false) const { return with_scale ? zoom_ * ui_scale_ : zoom_; }
  // Values outside [0.5, 4] are ignored.
  void set_zoom(float zoom);
  ivec2 get_pan() const { return pan_; }
  void set_pan(ivec2 pan) { pan_ = pan; }
  float get_ui_scale() const { return ui_scale_; }
  // Never below 1; the offset keeps the UI origin at the window's corner.
  void set_ui_scale(float scale);
  ivec2 get_scale_offset() const { return scale_offset_; }
  ivec2 get_window_origin() const { return window_origin_; }
  void set_window_origin(ivec2 origin) { window_origin_ = origin; }
  ivec2 window_to_ui(ivec2 p) const;
  std::int32_t get_width() const { return width_; }
  std::int32_t get_height() const { return height_; }
  void set_snap_distance(std::int32_t distance) { snap_distance_ = distance; }
  std::int32_t get_snap_distance() const { return snap_distance_; }
  void add_display_area(const display_area& area) { display_areas_.push_back(area); }
  void clear_display_areas() { display_areas_.clear(); }
  // --- drawing: skin, programs, colours and text (draw_impl.cpp) ---------------

  skin& get_skin() { return skin_; }
  // Compiles the two variants of the toolkit's program (rectangle and 2-D
  // textures) once per run; a failed compile is logged and tried again at
  // the next call. Sets their brightness parameters from the root's.
  void load_ui_programs();
  bool ui_programs_loaded() const;
  // The GL colour becomes the first UI colour with rgb x `brightness` and
  // alpha x `opacity`; every compiled variant gets the mode, the intensity
  // (`brightness`) and the global-brightness exemption. Binds nothing.
  void draw_scaled_color(colour_mode mode, double opacity, double brightness, bool ignore_global_brightness);
  // The same with an explicit colour; the parameters go to the bound
  // program only.
  void set_draw_color(const rgba& colour, colour_mode mode, double opacity, double brightness,
                      bool ignore_global_brightness);
  // Binds the variant for the texture (none: unbinds).
  void bind_texture_program(const gl::texture* texture);
  void bind_program(program_kind kind);
  void unbind_program();
  program_kind get_bound_program_kind() const { return bound_program_kind_; }
  gl::program* get_bound_program() const { return bound_program_; }
  // The kernel of downscaled texture reads on the bound program: width and
  // height in texels, 0 plain, 1 box filter, 2 maximum.
  void set_tex_kernel(float x, float y, float mode);
  // Draws the text with the left end of its baseline at (x, y) in the text
  // colour, laying it out only when the cache holds another text or font.
  void draw_text(text_cache& cache, float x, float y, const std::string& text, float opacity,
                 const font_descriptor& font);
  // The first UI colour (the one `draw_scaled_color` uses) and the text
  // colour (the fourth).
  void set_ui_colour(double r, double g, double b, double a) { ui_colours_[0] = {r, g, b, a}; }
  void set_ui_text_colour(double r, double g, double b, double a) { ui_colours_[3] = {r, g, b, a}; }
  const rgba& get_ui_text_colour() const { return ui_colours_[3]; }
  float get_colour_brightness() const { return colour_brightness_; }
  float get_brightness() const { return brightness_; }
  float get_sdf_filter_size() const { return sdf_filter_size_; }
  void set_sdf_filter_size(float size) { sdf_filter_size_ = size; }
  bool get_sdf_premultiplied() const { return sdf_premultiplied_; }
  void set_sdf_premultiplied(bool flag) { sdf_premultiplied_ = flag; }
  // --- workspace layouts ---
  // Five slots of window layouts (`<tolvi_workspace>` texts, one line each):
  // slot 0 the layout in force at the last project save, 1 to 4 the
  // operator's. Slot numbers outside 0 to 4 change nothing and give false.
  // Writes the top-level containers' placement into the slot.
  bool save_workspace(std::int32_t slot);
  // Applies the slot's text, or the slot's built-in default when the text is
  // no workspace element, then delivers the events raised meanwhile; true
  // when the element was read to its end. A call from a listener of those
  // events is reported and refused.
  bool load_workspace(std::int32_t slot);
  // Every slot takes its built-in default text.
  void reset_workspaces();
  const std::string& get_workspace(std::int32_t slot) const;
  // A text with a line break is reported and refused.
  bool set_workspace(std::int32_t slot, const std::string& text);
  // --- UI state file and snapshot ---
  // The root's UI state as the `<tolvi_save_v2>` element (ui_state_file.h):
  // view zoom and pan, UI scale, snap distance, alpha, the two brightness
  // factors, the file dialogs' bookmarks and the five workspace texts.
  void save_ui_state(std::ostream& os) const;
  // Reads a `<tolvi_save_v2>` or older `<tolvi>` element when one comes next
  // and applies what it held (alpha and brightnesses directly, without the
  // setters' side effects); after a `<tolvi_save_v2>` element, workspace
  // slot 0 is applied.
  ui_state_read load_ui_state(std::istream& is);
  // The `<tolvi_interface>` element sent to remote systems: the state of the
  // listed items (of every top-level container for an empty list; ids
  // without an item are listed but have no state; an id listed again has no
  // second state; past 4096 ids the list is reported and cut), the global
  // shortcuts and the widget opacity. Looks items up without the id cache.
  std::ostream& write_ui_snapshot(std::ostream& os, const std::vector<std::int32_t>& ids);

  // --- container state ---------------------------------------------------------

  // Makes the item for a saved child element (its opening tag, "<name>")
  // that no kind of the toolkit's own reads: the loader's part. A null
  // result, or no maker, skips the element whole.
  std::function<item*(const std::string& tag)> create_loaded_item;
  // --- window geometry and the per-frame draw (root_draw_impl.cpp) ---------------

  // Draws the whole tree: queued events first, then the background, normal
  // and foreground containers in the zoomed layer, the zoomable pop-up, then
  // the menu bar, other pop-up and status bar unzoomed, and the brightness
  // overlay. Leaves the GL state and the current colour as it found them.
  void draw();
  // Draws the tree into `texture` (sized to `target_size`, RGB) through
  // `framebuffer`, then that texture into `rectangle` (x, y, width, height)
  // of the current target with `opacity`. The window size is restored.
  void draw_to_texture(ivec2 target_size, const std::array<std::int32_t, 4>& rectangle, float opacity,
                       gl::framebuffer& framebuffer, gl::texture_rectangle& texture);
  void resize(std::int32_t width, std::int32_t height);
  // Zoomed UI pixels to window pixels (`window_to_ui` is the way back).
  ivec2 ui_to_window(ivec2 p) const;
  ivec2 get_window_size() const { return {width_, height_}; }
  std::uint64_t get_ui_shown_time() const { return ui_shown_time_; }
  // Suspending hides every top-level container at once (opacity 0); the
  // draw then only runs the event queue.
  void set_suspended(bool flag);
  bool is_suspended() const { return suspended_; }
  // Below 1 a black overlay darkens the UI; from 1 up it is the program's
  // gain.
  void set_brightness(float brightness);
  float get_brightness_gain() const { return brightness_ > 1.0f ? brightness_ : 1.0f; }
  float get_alpha() const { return alpha_; }
  void set_alpha(float value);
  void set_multisampling(bool flag) { multisampling_ = flag; }
  float get_dim() const { return dim_; }
  // One frame of the darkening behind a modal box: up by 0.1 while below
  // 0.7 when modal, down by 0.1 while above 0 otherwise.
  static float next_dim(float dim, bool modal);
  void load_skin(const std::string& folder) { skin_.load(folder); }
  // Loads the skin, makes the product's default font (scale 1) the default
  // font of text and loads the programs.
  void set_skin_folder(const std::string& folder);
  void set_second_ui_colour(double r, double g, double b, double a) { ui_colours_[1] = {r, g, b, a}; }
  void set_third_ui_colour(double r, double g, double b, double a) { ui_colours_[2] = {r, g, b, a}; }
  const rgba& get_third_ui_colour() const { return ui_colours_[2]; }
  // The highlight colour of pressed faces.
  static rgba get_accent_colour() { return {0.5372, 0.2313, 0.2313, 1.0}; }
  // Saves a PNG picture of every labelled top-level container (only the
  // front one unless `all`) into the folder "screenshots" of the working
  // folder.
  void save_screenshots(bool all);
  // Other subsystems draw into a shown GL widget found by container and item
  // id: `begin_gl_widget_drawing` binds its picture (RGB, y up) and is true
  // when it did; `end_gl_widget_drawing` ends a drawing that was begun.
  bool begin_gl_widget_drawing(std::int32_t container_id, std::int32_t item_id);
  bool end_gl_widget_drawing(std::int32_t container_id, std::int32_t item_id);
  // The tooltip widget, made by the first draw (null before).
  const widget* get_tooltip_widget() const { return tooltip_.get(); }
  // --- combo boxes, message boxes, key names ---
  // Shortcut search (key_names_impl.cpp): `filter_shortcuts` appends the
  // matching records (key_names.h: the shortcut text) to `out` in input
  // order; the searches read the tables and change nothing. An empty query,
  // or one of blanks only, matches everything; a container whose shortcuts
  // all fail a query is left out of the map.
  static void filter_shortcuts(const std::vector<key_shortcut>& records, std::vector<key_shortcut>& out,
                               const std::string& query);
  std::vector<key_shortcut> search_shortcuts(const std::string& query) const;
  std::map<std::int32_t, std::vector<key_shortcut>> search_container_shortcuts(const std::string& query) const;
  // Message boxes (message_box_impl.cpp). `show_message_box` takes
  // ownership (null or a box already shown: nothing), gives the box the
  // focus, closes the pop-up and the open menu, takes the box's modal flag,
  // centres it when asked and puts it in front; with the UI hidden the box
  // starts at opacity 0. While a modal box is in front, pointer input
  // reaches only it.
  void show_message_box(message_box* box, bool centre = false);
  // Oldest first; the last one is the front box.
  const std::vector<message_box*>& get_message_boxes() const { return message_boxes_; }
  message_box* get_front_message_box() const;
  // Deletes every answered box that has faded out (each draw runs it); the
  // box below a front box that goes takes the modal flag and the focus.
  void remove_answered_message_boxes();
  // --- colour picker ---
  // The one colour picker (color_picker_impl.cpp): made with its widget
  // titled "Color Picker" on the first call (and again when its widget was
  // removed meanwhile), then shown in front with `title`, re-targeted at the
  // caller and the linked button and given `colour`.
  void show_colour_picker(const std::string& title, const rgba& colour, std::int32_t caller_id,
                          const std::string& caller_string_id, std::int32_t button_id,
                          const std::string& button_string_id);
  // Null until shown, or after its widget left the top-level containers.
  color_picker* get_colour_picker() const;
  // --- log window ---
  // Sets the centre field of an installed status bar (status_bar.h); of
  // another kind of bar, the text of its first label; without one, nothing.
  void set_status_text(const std::string& text);
  // --- full-screen hand-over ---
  // For a handler about to open a native dialog (fullscreen_handover.h):
  // while full screen is on, leaves it, holds a copy of the event and
  // answers true (the handler returns; the event is dispatched again once
  // the switch is no longer pending, and full screen comes back after that
  // dispatch); otherwise answers false and the handler opens its dialog.
  bool post_event_windowed(const event& e);
  const std::vector<event>& get_held_events() const { return held_events_; }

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
  timing::report_throttle event_rounds_note_{5000};

  // --- pointer and keyboard input ---
  ivec2 zoomed_from_raw(ivec2 raw) const;
  ivec2 unzoomed_from_raw(ivec2 raw) const;
  void set_pointer_state(std::int32_t state);
  // Positions of the record relative to the item, zoomed or not by the
  // item's zoomable flag.
  void prepare_item_call(item* it);
  // Calls `on_mouse` from `start` up through the parents while items forward
  // the message; stops when an item is deleted by its own handler.
  bool walk_on_mouse(item* start, bool any_true);
  void update_hover(bool menu_only);
  bool in_menu_scope(const item* it) const;
  void close_open_menu();
  bool route_pointer(std::int32_t button);
  bool fire_shortcut(const std::vector<key_shortcut>& list, const key_shortcut& probe, const std::string* string_id,
                     bool modal_rule);
  void raise_shortcut_event(const key_shortcut& s, const key_shortcut& probe, const std::string* string_id);
  // Drops the input's references to an item being destroyed.
  void forget_input(const item* it);

  mouse_event mouse_;
  mouse_event previous_;
  ivec2 press_position_raw_;
  ivec2 press_position_zoomed_;
  ivec2 press_position_unzoomed_;
  ivec2 mouse_position_zoomed_;
  ivec2 mouse_position_unzoomed_;
  bool press_hit_ = false;
  unsigned long input_window_ = 0;
  std::uint64_t tooltip_time_ = 0;
  bool tooltip_shown_ = false;
  bool tooltip_forced_ = false;
  bool dragging_ = false;
  bool drop_accepted_ = false;
  drag_record drag_;
  bool drag_zoom_ = true;
  bool zooming_ = false;
  bool zoom_gesture_ = false;  // Alt with a middle or right press, until the release
  bool wheel_zoom_ = true;
  ivec2 saved_pan_;
  float saved_zoom_ = 1.0f;
  // Item pointers the input holds across calls into items and listeners
  // (which may destroy any item); `forget` nulls those of a destroyed item.
  class held_item;
  std::vector<item**> held_items_;
  std::vector<mouse_data> mouse_queue_;
  void (*mouse_function_)(const mouse_data&) = nullptr;
  std::function<void(const mouse_data&)> mouse_callback_;
  std::vector<key_shortcut> shortcuts_;
  std::map<std::int32_t, std::vector<key_shortcut>> container_shortcuts_;
  std::int32_t last_key_ = 0;
  std::int32_t key_state_index_ = 0;  // 1 first press, 2 repeat of the same key, 3 release

  // Kinds 37 and 46 of a top-level container's id maximise and restore it.
  void maximise_or_restore(const event& e);
  // A container's centre in window pixels, for choosing its display area.
  ivec2 centre_in_window(const container* c) const;

  // --- view geometry read by input and arrangement ---
  float zoom_ = 1.0f;
  ivec2 pan_;
  float ui_scale_ = 1.0f;
  ivec2 scale_offset_;
  ivec2 window_origin_;
  std::int32_t snap_distance_ = 10;
  std::vector<display_area> display_areas_;

  // --- drawing: skin, programs, colours and text ---
  // The GL font of a descriptor, loaded on first use (null, kept, when the
  // font cannot be had, so a missing font is reported once).
  gl::font_record* text_font(const font_descriptor& font);
  skin skin_;
  std::unique_ptr<gl::program> rectangle_program_;
  std::unique_ptr<gl::program> texture_program_;
  program_kind bound_program_kind_ = program_kind::none;
  gl::program* bound_program_ = nullptr;
  float colour_brightness_ = 1.0f;
  float brightness_ = 1.0f;
  float sdf_filter_size_ = 22.0f;
  bool sdf_premultiplied_ = false;
  std::map<font_descriptor, std::shared_ptr<gl::font_record>> text_fonts_;

  // --- workspace layouts ---
  std::array<std::string, 5> workspaces_;
  // Set while a workspace is applied: a listener that applies one again from
  // the events it delivers would recurse without end.
  bool applying_workspace_ = false;
  bool apply_workspace(std::int32_t slot);

  // --- window geometry and the per-frame draw ---
  void push_layer_projection(bool zoomed) const;
  // The tooltip's frame: made on the first call, filled from the hovered
  // item once per rest of the pointer, placed below the pointer inside the
  // window, drawn.
  void update_and_draw_tooltip();
  std::unique_ptr<widget> tooltip_;
  item* tooltip_label_ = nullptr;  // owned by `tooltip_`
  std::uint64_t ui_shown_time_ = 0;
  bool suspended_ = false;
  float dim_ = 0.0f;
  float alpha_ = 1.0f;
  bool multisampling_ = false;
  // --- combo boxes, message boxes, key names ---
  std::vector<message_box*> message_boxes_;  // owned
  void delete_message_boxes();
  // The front box back (only the front one while modal); `ended` when a
  // visible box holds the point, whether or not an item was hit.
  item* pick_message_box(const pick_options& options, bool raise, bool& ended);
  void draw_message_boxes();
  // --- colour picker ---
  // Both owned through the top-level containers; checked against them
  // before use, since a caller may remove the widget.
  container* colour_picker_container_ = nullptr;
  color_picker* colour_picker_ = nullptr;
  // --- full-screen hand-over ---
  std::vector<event> held_events_;
};

}  // namespace ulra::tolvi
