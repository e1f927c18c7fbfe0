#include "ulra/gl/ui/tolvi/undo_stack_panel.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/undo_manager.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t min_panel_size = 160;
constexpr std::int32_t max_panel_height = 320;
// Lines are 18 pixels apart: 16 high with a spacing of 2.
constexpr std::int32_t line_pitch = 18;
constexpr std::int32_t vertical_layout = 0;

label* make_line(const std::string& text) {
  auto* line = new label(text, invalid_id);
  line->set_size(undo_stack_panel::line_width, undo_stack_panel::line_height);
  return line;
}

label* make_coloured_line(const std::string& text, const rgba& colour) {
  label* line = make_line(text);
  line->set_skin_type(undo_stack_panel::line_skin);
  line->set_colours(colour, colour);
  return line;
}

}  // namespace

// The panel's window tells the panel object when it is deleted, so the
// object never holds a pointer to a window the root has destroyed.
class undo_stack_panel::window : public widget {
 public:
  window(undo_stack_panel& owner, std::int32_t id) : widget("Undo Stack", id, true, true, false), owner_(owner) {}
  ~window() override { owner_.forget_window(); }

 private:
  undo_stack_panel& owner_;
};

undo_stack_panel::undo_stack_panel(undo_manager& manager, tolvi_interface& root) : manager_(manager), root_(root) {
  manager_.set_refresh_callback([this] { refresh_panel(); });
}

undo_stack_panel::~undo_stack_panel() {
  manager_.set_refresh_callback({});
  destroy_window();
}

void undo_stack_panel::destroy_window() {
  if (!panel_) return;
  widget* w = panel_;
  const auto& tops = root_.get_top_containers();
  if (std::find(tops.begin(), tops.end(), w) != tops.end()) root_.remove_container(w, false);
  delete w;  // clears `panel_` through the window
}

void undo_stack_panel::create_panel(std::int32_t id) {
  panel_id_ = id;
  if (panel_ && panel_->get_id() == id) {
    root_.add_container(panel_);
    root_.set_foreground_container(panel_);
    refresh_panel();
    return;
  }
  destroy_window();

  auto* w = new window(*this, id);
  panel_ = w;
  w->lock_layout();
  w->set_layout_direction(vertical_layout);
  w->set_item_spacing(line_pitch - line_height);
  w->set_min_size(min_panel_size, min_panel_size);
  w->set_max_size(w->get_max_size().x, max_panel_height);
  w->set_alignment(1, 0);
  w->unlock_layout(true);
  root_.add_container(w);
  refresh_panel();
}

void undo_stack_panel::refresh_panel() {
  if (!panel_ || !panel_->is_visible()) return;
  widget& w = *panel_;
  const auto& undo_stack = manager_.undo_stack();
  const auto& redo_stack = manager_.redo_stack();

  w.lock_layout();
  w.clear(false);
  w.add_item(undo_stack.empty() ? make_coloured_line("No Action", present_colour) : make_line("No Action"));
  for (std::size_t i = 0; i < undo_stack.size(); ++i) {
    const bool newest = i + 1 == undo_stack.size();
    w.add_item(make_coloured_line(undo_stack[i]->action_description, newest ? present_colour : past_colour));
  }
  // The back of the redo stack is the next action to redo.
  for (auto it = redo_stack.rbegin(); it != redo_stack.rend(); ++it)
    w.add_item(make_coloured_line((*it)->action_description, redo_colour));
  w.unlock_layout(true);
  // Keep the present state in view once the list scrolls.
  container::scroll_to_row(&w, static_cast<std::int32_t>(undo_stack.size()), w.get_item_count());
}

void undo_stack_panel::show_panel(bool visible) {
  if (!panel_) return;
  panel_->set_visible(visible);
  if (visible) refresh_panel();
}

bool undo_stack_panel::is_panel_visible() const { return panel_ && panel_->is_visible(); }

bool undo_stack_panel::is_panel_focused() const { return panel_ && root_.get_front_container() == panel_; }

void undo_stack_panel::toggle_panel() {
  if (!panel_) return;
  if (is_panel_visible() && is_panel_focused()) {
    show_panel(false);
    return;
  }
  show_panel(true);
  root_.set_foreground_container(panel_);
}

}  // namespace ulra::tolvi
