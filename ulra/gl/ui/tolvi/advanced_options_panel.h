#pragma once
// The "Advanced Options" window: the operator's editor of the configuration
// object's toggles and named settings, of the OpenGL debug settings, and a
// few test actions (an intentional GL error or crash, a GL state dump, a
// manual crash report, an NVAPI refresh).
//
// Every control's id is the panel's base id plus a fixed offset; cues record
// these ids and remote commands raise them, so the offsets never change.
// The product builds the panel with `product_base_id` and hands every event
// whose id lies from the base to base + `last_offset` to `tolvi_callback`,
// then calls `update_tolvi` with its refresh of all panels.
//
// The configuration object lies below the toolkit and never sees the panel:
// the panel acts on the object it is given, and while it exists it answers
// the object's `open_groups` and receives its `apply_open_groups` (so the
// open sections are saved and restored with the settings element).
//
// Ownership and lifetime: the window belongs to the toolkit root (a
// top-level container); the panel keeps a pointer to it and deletes it when
// it is rebuilt or destroyed. The configuration object and the root must
// outlive the panel.
//
// Lowering the log file expiry so that existing log files would expire asks
// first, in a "Confirmation Box" naming every file that goes; the files are
// deleted and the setting stored only on "OK" (the answer arrives as an event
// of the slider's id, kind 0, so cues replay it).
//
// Thread contract: UI thread only; no locks of its own.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ulra/noncopyable.h"

namespace ulra {
class config_singleton;
class log_manager;
}  // namespace ulra

namespace ulra::tolvi {

struct event;
class container;
class item;
class tolvi_interface;
class widget;

class advanced_options_panel : noncopyable {
 public:
  // The base id the product window builds the panel with.
  static constexpr std::int32_t product_base_id = 120215000;
  // The dispatcher hands ids from the base to base + 499 to `tolvi_callback`.
  static constexpr std::int32_t last_offset = 499;
  // Control widths: sections are 180 wide at the top, 10 less per nesting
  // level; controls are their section's width minus 10.
  static constexpr std::int32_t section_width = 180;
  static constexpr std::int32_t control_width = 170;

  // `logs` lists and names the log files the expiry setting would delete.
  advanced_options_panel(config_singleton& config, tolvi_interface& root, log_manager& logs);
  // Removes and deletes the window; the configuration object no longer
  // reaches the panel.
  ~advanced_options_panel();

  // Builds the window (rebuilding deletes the previous one) with its
  // sections collapsed, registers it with the root, hidden. A repeated
  // control id is reported; the control is added all the same.
  void build_tolvi(std::int32_t base_id);
  // Writes the current settings into the controls that show them; nothing
  // without a window. The OpenGL debug controls, the SDF filter size, the
  // error flags and the shader language are left as they are.
  void update_tolvi();
  // Applies one event of the panel: true for offset 0 and every offset that
  // has a meaning (the reserved 112, 142 and 147 included), false otherwise.
  // Values are trusted to lie in the controls' ranges; values no integer can
  // hold are reported and change nothing.
  bool tolvi_callback(const event& e);

  // Titles of the open sections in depth-first order; empty without window.
  std::vector<std::string> open_groups() const;
  // Opens the sections titled in the list (exact match) and collapses every
  // other; nothing without window.
  void apply_open_groups(const std::vector<std::string>& titles);

  widget* get_window() const { return window_; }
  std::int32_t get_base_id() const { return base_id_; }

  // Adds a control to a section of the panel at nesting `depth` (0 in the
  // window, 1 deeper): sized to the section, its id checked against the ids
  // added so far (a repeat is reported; the control is added all the same).
  void add_control(widget* section, std::int32_t depth, item* control);

 private:
  // A section (a collapsible, collapsed widget) at nesting `depth`.
  widget* make_section(const std::string& title, std::int32_t depth);
  // Width 170, left/top text alignment and the tooltip (the label when the
  // text is empty).
  item* prepare(item* control, const std::string& tooltip);
  item* config_toggle(std::int32_t id);
  item* toggle_control(std::int32_t offset, const std::string& label, bool state, const std::string& tooltip = {});
  item* slider_control(std::int32_t offset, const std::string& label, double value, double min_value, double max_value,
                       const std::string& tooltip = {});
  void build_opengl_section(widget* developer);
  void remove_window();
  void set_toggle_by_id(std::int32_t offset, bool state);
  void set_slider_by_id(std::int32_t offset, double value);

  // The expiry slider's events (kind 12) and the answers of its
  // confirmation box (kind 0).
  void on_log_expiry(const event& e);
  // Test actions.
  void trigger_gl_error(const event& e);
  void dump_gl_state();
  void switch_skin(bool custom);

  config_singleton& config_;
  tolvi_interface& root_;
  log_manager& logs_;
  widget* window_ = nullptr;  // owned by the root's top-level list
  std::int32_t base_id_ = product_base_id;
  std::set<std::int32_t> used_ids_;

  // A lowered log expiry waiting for its confirmation: the days and exactly
  // the files the question named.
  struct pending_expiry {
    bool active = false;
    std::int32_t days = 0;
    std::vector<std::string> files;
  };
  pending_expiry pending_expiry_;
  // Set while an expiry drag is held back (its value would delete files):
  // `update_tolvi` leaves the slider under the pointer alone, as it does
  // while the question is open.
  bool expiry_drag_held_ = false;
};

}  // namespace ulra::tolvi
