#include "ulra/gl/ui/tolvi/workspace.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

namespace {

// A product window in a built-in layout: where it stands and whether it is
// shown.
struct default_window {
  std::int32_t id;
  std::int32_t x, y;
  bool visible;
};

std::string layout_text(std::initializer_list<default_window> windows) {
  std::ostringstream os;
  os << "<tolvi_workspace> ";
  for (const default_window& w : windows) {
    os << "<widget_pos> " << w.id << ' ' << w.x << ' ' << w.y << " </widget_pos> ";
    os << "<widget_visibility> " << w.id << ' ' << (w.visible ? 1 : 0) << " </widget_visibility> ";
    os << " <widget_mini> " << w.id << ' ' << 0 << ' ' << " </widget_mini> ";
  }
  os << "</tolvi_workspace> ";
  return os.str();
}

bool valid_slot(std::int32_t slot) { return slot >= 0 && slot < workspace_slot_count; }

// A position or size read as a real and truncated; values beyond the
// integer range saturate instead of overflowing.
std::int32_t truncated(double v) {
  if (!std::isfinite(v)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(std::min(std::max(v, lo), hi)));
}

}  // namespace

const std::array<std::string, workspace_slot_count>& default_workspaces() {
  // The product's main windows: the show tree, the timeline and the output
  // preview, arranged for editing, for running a show, for mapping and for
  // the output only.
  static const std::array<std::string, workspace_slot_count> table{
      "<tolvi_workspace> </tolvi_workspace>",
      layout_text({{10100221, 50, 50, false}, {20000037, 50, 420, true}, {120200000, 700, 50, true}}),
      layout_text({{10100221, 50, 50, true}, {20000037, 50, 600, true}, {120200000, 900, 50, false}}),
      layout_text({{10100221, 50, 50, false}, {20000037, 50, 600, false}, {120200000, 50, 50, true}}),
      layout_text({{10100221, 50, 50, false}, {20000037, 50, 600, false}, {120200000, 400, 200, true}}),
  };
  return table;
}

const std::string& tolvi_interface::get_workspace(std::int32_t slot) const {
  static const std::string none;
  return valid_slot(slot) ? workspaces_[static_cast<std::size_t>(slot)] : none;
}

bool tolvi_interface::set_workspace(std::int32_t slot, const std::string& text) {
  if (!valid_slot(slot)) return false;
  // A slot is one line in the UI state file: a line break would end it there
  // and spill the rest into the file's own structure.
  if (!ULRA_ASSERT(text.find_first_of("\r\n") == std::string::npos)) return false;
  workspaces_[static_cast<std::size_t>(slot)] = text;
  return true;
}

void tolvi_interface::reset_workspaces() {
  workspaces_ = default_workspaces();
}

bool tolvi_interface::save_workspace(std::int32_t slot) {
  if (!valid_slot(slot)) return false;
  std::ostringstream os;
  os << "<tolvi_workspace> ";
  for (const container* c : top_containers_) {
    const std::int32_t id = c->get_id();
    if (id == invalid_id) continue;
    // The expanded size: a minimised window keeps the size it opens to.
    const ivec2 p = c->get_position();
    const ivec2 s = c->get_expanded_size();
    os << "<widget_pos> " << id << ' ' << p.x << ' ' << p.y << ' ' << "</widget_pos> ";
    os << "<widget_size> " << id << ' ' << s.x << ' ' << s.y << ' ' << "</widget_size> ";
    os << "<widget_visibility> " << id << ' ' << (c->is_visible() ? 1 : 0) << ' ' << "</widget_visibility> ";
    if (c->is_unfold_enabled())
      os << " <widget_fold> " << id << ' ' << (c->is_folded() ? 1 : 0) << ' ' << " </widget_fold> ";
    os << " <widget_mini> " << id << ' ' << (c->is_collapsed() ? 1 : 0) << ' ' << " </widget_mini> ";
    os << " <widget_maxi> " << id << ' ' << (c->is_maximized() ? 1 : 0) << ' ' << " </widget_maxi> ";
  }
  os << "</tolvi_workspace> ";
  workspaces_[static_cast<std::size_t>(slot)] = os.str();
  return true;
}

bool tolvi_interface::load_workspace(std::int32_t slot) {
  if (!valid_slot(slot)) return false;
  if (!ULRA_ASSERT(!applying_workspace_)) return false;
  applying_workspace_ = true;
  const bool applied = apply_workspace(slot);
  applying_workspace_ = false;
  return applied;
}

bool tolvi_interface::apply_workspace(std::int32_t slot) {
  const std::string* text = &workspaces_[static_cast<std::size_t>(slot)];
  std::istringstream is(*text);
  std::string token;
  is >> token;
  if (token != "<tolvi_workspace>") {
    text = &default_workspaces()[static_cast<std::size_t>(slot)];
    is = std::istringstream(*text);
    token.clear();
    is >> token;
    if (token != "<tolvi_workspace>") return false;
  }

  // The last top-level container with the id (later ones win); entries for
  // windows that are gone find none and are skipped.
  const auto window = [this](std::int32_t id) -> container* {
    if (id == invalid_id) return nullptr;
    for (auto it = top_containers_.rbegin(); it != top_containers_.rend(); ++it)
      if ((*it)->get_id() == id) return *it;
    return nullptr;
  };

  while (is >> token && token != "</tolvi_workspace>") {
    std::int32_t id = invalid_id;
    if (token == "<widget_pos>") {
      double x = 0, y = 0;
      if (!(is >> id >> x >> y)) break;
      if (container* c = window(id)) {
        c->set_position(truncated(x), truncated(y));
        c->set_placement(0);
      }
      is >> token;
      ULRA_ASSERT(token == "</widget_pos>");
    } else if (token == "<widget_size>") {
      double w = 0, h = 0;
      if (!(is >> id >> w >> h)) break;
      container* c = window(id);
      if (c && (!c->is_auto_size() || c->has_maximize_button())) {
        const bool auto_size = c->is_auto_size();
        c->set_size(truncated(w), truncated(h));
        c->raise_container_event(event_kind::resized);
        c->set_auto_size_flag(auto_size);
      }
      is >> token;
      ULRA_ASSERT(token == "</widget_size>");
    } else if (token == "<widget_visibility>") {
      std::int32_t flag = 0;
      if (!(is >> id >> flag)) break;
      if (container* c = window(id)) c->set_visible(flag != 0);
      is >> token;
      ULRA_ASSERT(token == "</widget_visibility>");
    } else if (token == "<widget_fold>") {
      std::int32_t flag = 0;
      if (!(is >> id >> flag)) break;
      container* c = window(id);
      if (c && c->is_unfold_enabled() && c->is_folded() != (flag != 0)) c->toggle_unfold();
      is >> token;
      ULRA_ASSERT(token == "</widget_fold>");
    } else if (token == "<widget_mini>") {
      std::int32_t flag = 0;
      if (!(is >> id >> flag)) break;
      if (container* c = window(id)) flag != 0 ? c->collapse() : c->expand();
      is >> token;
      ULRA_ASSERT(token == "</widget_mini>");
    } else if (token == "<widget_maxi>") {
      std::int32_t flag = 0;
      if (!(is >> id >> flag)) break;
      if (container* c = window(id)) c->set_maximized_flag(flag != 0);
      is >> token;
      ULRA_ASSERT(token == "</widget_maxi>");
    }
  }
  if (!ULRA_ASSERT(token == "</tolvi_workspace>")) return false;
  process_events();
  return true;
}

}  // namespace ulra::tolvi
