#pragma once
// The undo stack panel: a small window of the toolkit that lists what the
// undo manager holds, one line per state. The first line, "No Action", is
// the state before every recorded action; then come the actions of the undo
// stack, oldest first, and the actions of the redo stack, the next to redo
// first. The line of the present state (the newest undo action, or "No
// Action" while the undo stack is empty) is highlighted. The panel only
// lists: undo and redo go through the manager (menu, keys), and the panel
// follows every change of the stacks through the manager's refresh callback.
//
//   undo_stack_panel panel(*undo_manager::instance(), *tolvi_interface::instance());
//   panel.create_panel(undo_stack_panel::product_panel_id);
//   ...
//   panel.toggle_panel();  // the menu entry "Show Undo Stack Menu"
//
// Ownership and lifetime: the panel object keeps the window's id and a
// pointer to it; the toolkit root owns the window once it is registered as a
// top-level container. Destroying the panel object removes the window from
// the root and deletes it, and takes the refresh callback back from the
// manager; the panel object must therefore not outlive the manager it was
// given. When the root deletes the window first (the root's own
// destruction), the panel object notices and behaves as before
// `create_panel`.
//
// Thread contract: UI thread only, like the toolkit and the undo manager.

#include <cstdint>

#include "ulra/gl/ui/tolvi/item.h"
#include "ulra/noncopyable.h"

namespace ulra {
class undo_manager;
}  // namespace ulra

namespace ulra::tolvi {

class tolvi_interface;
class widget;

class undo_stack_panel : noncopyable {
 public:
  // The id the product gives the panel at start-up.
  static constexpr std::int32_t product_panel_id = 120300000;
  static constexpr std::int32_t line_width = 160;
  static constexpr std::int32_t line_height = 16;
  // Flat skin type of the coloured lines (no texture).
  static constexpr std::int32_t line_skin = 15;
  static constexpr rgba present_colour{0.0, 0.0, 0.6, 1.0};
  static constexpr rgba past_colour{0.4, 0.4, 0.4, 1.0};
  static constexpr rgba redo_colour{0.2, 0.2, 0.2, 1.0};

  // Installs the panel's refresh as the manager's refresh callback; no window
  // exists until `create_panel`.
  undo_stack_panel(undo_manager& manager, tolvi_interface& root);
  ~undo_stack_panel();

  // Builds the window with the id, registers it with the root and lists the
  // stacks. A panel with another id is removed and destroyed first; with the
  // same id the existing window is kept, brought to the front and refreshed
  // (never a second window under one id).
  void create_panel(std::int32_t id);
  // Rebuilds the lines when the window exists and is visible.
  void refresh_panel();
  // With a window: shows it (refreshed, in front) or hides it.
  void show_panel(bool visible);
  bool is_panel_visible() const;
  // The window is the root's front top-level container.
  bool is_panel_focused() const;
  // The menu command: hides the window while it is visible and in front,
  // shows it (in front) otherwise.
  void toggle_panel();

  // `invalid_id` until `create_panel`.
  std::int32_t get_panel_id() const { return panel_id_; }
  // Null until `create_panel` and after the root deleted the window.
  widget* get_panel() const { return panel_; }

 private:
  class window;
  // Called by the window as it is deleted, by whoever deletes it.
  void forget_window() { panel_ = nullptr; }
  void destroy_window();

  undo_manager& manager_;
  tolvi_interface& root_;
  std::int32_t panel_id_ = invalid_id;
  widget* panel_ = nullptr;  // owned by the root once registered
};

}  // namespace ulra::tolvi
