#pragma once
// Menu entries with a state: `menu_toggle` is an entry with a check mark
// state, `sub_menu_toggle` a header of the menu bar (menu_bar.h), checked
// while its drop menu is open. Both show their label and, right of it, the
// shortcut text of their id (menu_button.h says how it is found).
//
// The hover state (`is_hovered`) of these entries is set by the menu that
// holds them, not by the root's pointer hover: entries never take the focus,
// so the root's pick passes over them to their menu.
//
// Ownership: as menu_button.h; a header also owns its arrow button.
// Thread contract: UI thread (drawing on the toolkit's GL thread).

#include <cstdint>
#include <iosfwd>
#include <string>

#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/menu_button.h"

namespace ulra::tolvi {

class menu_toggle : public menu_entry {
 public:
  // The shortcut text is looked up only for a valid id.
  menu_toggle(const std::string& label, std::int32_t id, bool checked);
  menu_toggle(const menu_toggle& other) = default;
  menu_toggle& operator=(const menu_toggle&) = delete;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::menu_toggle); }

  void set_checked(bool flag) { checked_ = flag; }
  bool is_checked() const { return checked_; }
  void set_hovered(bool flag) { hovered_ = flag; }

  // Kind 12 with the toggle's type, id and string id, `b_value` the check
  // state, and the caller as for `menu_button::send_command`.
  virtual void send_state(std::int32_t caller_id, const std::string& caller_string_id);

  void on_draw(ivec2 origin, float opacity) override;

  // <menu_toggle> wrapping <menu_toggle_item>, then <checked>.
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

 protected:
  bool checked_ = false;
};

class sub_menu_toggle : public menu_toggle {
 public:
  // Made by the bar for each drop menu: the drop menu's title, the invalid
  // id, unchecked, and the drop menu's place in the bar's list.
  sub_menu_toggle(const std::string& label, std::int32_t sub_menu_index);
  sub_menu_toggle(const sub_menu_toggle& other) = default;
  sub_menu_toggle& operator=(const sub_menu_toggle&) = delete;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::sub_menu_toggle); }

  std::int32_t get_sub_menu_index() const { return sub_menu_index_; }

  // Kind 12 with type 25, `id` the drop menu's index and `b_value` whether
  // it is open.
  virtual void send_open_state();

  // The title centred left of the arrow; the header sizes itself from its
  // label (and the arrow) like a toggle.
  void on_draw(ivec2 origin, float opacity) override;

 private:
  std::int32_t sub_menu_index_ = -1;
  button arrow_{"", invalid_id};
};

}  // namespace ulra::tolvi
