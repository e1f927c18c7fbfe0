#pragma once
// The menu bar across the top of the product window (`menu`, installed with
// the root's `set_menu`): a row of headers (`sub_menu_toggle`), one per drop
// menu, a darkened band behind them and the bar's label as a title at its
// right end. A press on a header opens its drop menu below it and starts the
// root's menu mode with this bar as the open menu entry; while the mode
// lasts, moving the pointer over another header switches to that header's
// drop menu without a click, as in a desktop menu bar. A press on the bar
// (or the root closing the menu: a click outside, another pop-up) closes
// the drop menu and ends the mode.
//
// Ownership: the bar owns its headers (as children), its drop menus (which
// are never its children: they are shown as the root's pop-up) and its title
// label. Destroying the bar, or `clear_menus`, deletes all of them and
// leaves the root with no open menu.
//
// Thread contract: UI thread only (drawing on the toolkit's GL thread).

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/menu_toggle.h"

namespace ulra::tolvi {

class menu : public container {
 public:
  // Visible, no title bar, fixed, at (0, 0); children in a row from the
  // left, margin and spacing 1, a background, no scroll bars, 14 high.
  menu(const std::string& label, std::int32_t id);
  ~menu() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::menu); }

  // Takes ownership of the drop menu (null: nothing): it is hidden and
  // placed by hand, and a header labelled with its label is appended.
  void add_menu(container* drop_menu);
  // Deletes every header and drop menu; the root's open menu is closed when
  // it was this bar.
  void clear_menus();
  const std::vector<container*>& get_drop_menus() const { return drop_menus_; }
  const std::vector<sub_menu_toggle*>& get_headers() const { return headers_; }

  // Opens header `index`'s drop menu below it (nothing for an index out of
  // range): checks the header, places and shows the drop menu, raises its
  // opened event (kind 24) and makes it the root's pop-up. `from_press`
  // also starts the root's menu mode with this bar.
  void open_drop_menu(std::int32_t index, bool from_press);
  // Unchecks every header and hides its drop menu.
  void close_drop_menus();
  // The root's menu mode is on with this bar as the open entry.
  bool is_active() const;

  // The root ends the menu mode: the drop menus close, the bar stays.
  void close_menu() override;
  // Closes the drop menus, then the container's rule.
  void set_visible(bool flag) override;
  // Pointer handling of the bar (see the file comment); moves go to
  // `on_mouse_move_over`.
  bool on_mouse(mouse_event& e) override;
  // The root calls `on_mouse_enter` on every move over the bar.
  bool follows_pointer_moves() const override { return true; }
  void on_mouse_enter() override;
  void on_mouse_leave() override;
  // A pointer move at a point in bar coordinates: the header under it is
  // hovered (and, in menu mode, opens its drop menu), every other header is
  // not (and, in menu mode, closes its drop menu). Nothing over no header.
  void on_mouse_move_over(ivec2 point);

  // Look-ups through the headers and the drop menus too: the bar when its
  // id (and string id) match, then the children in order, then the drop
  // menus; with a type other than 0 a hit of another type gives none.
  std::vector<item*> find_items_by_id(std::int32_t id, std::int32_t type) const;
  item* find_item_by_id_and_name(std::int32_t id, const std::string& string_id, std::int32_t type) const;
  item* find_item_by_id(std::int32_t id, std::int32_t type) const;
  // The children followed by the drop menus.
  std::vector<item*> children() const;
  // True also for an item inside a drop menu.
  bool contains_item_or_drop_menu(const item* it) const;
  // The string id on the bar and, with `recursive`, on every child, drop
  // menu (recursively) and header.
  void set_string_id_recursive(const std::string& string_id, bool recursive);

  // Nothing when empty or collapsed; the band, the clipped headers and the
  // title.
  void container_draw(ivec2 origin, float opacity) override;

  // <menu> wrapping <menu_item>: the bar's own item state. Headers and drop
  // menus are built by the program that builds the bar, not kept in files.
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

 private:
  void raise_opened(container* drop_menu);

  std::vector<container*> drop_menus_;     // owned
  std::vector<sub_menu_toggle*> headers_;  // children
  label title_label_{"", invalid_id};
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>> band_;
};

}  // namespace ulra::tolvi
