#pragma once
// The toolkit's pop-up menu: the menu an item shows on a right click (the
// item's `set_contextual_menu`), each pull-down of the menu bar, and the
// nested menus inside contextual menus. Entries stand one under the other in
// an inner content widget, all as wide as the widest; a sub-menu entry opens
// its nested menu beside itself while the pointer is over it (to the right,
// or to the left where the right side would leave the window or the parent
// menu already turned left), moved up so that it ends above the status bar.
//
// Caller: a menu acts for an item (its id and string id, set with
// `set_caller` on the menu and every nested menu at once); the events its
// entries raise name that item in `caller_id` and `caller_string_id`, so one
// menu can serve many items.
//
// Choosing: a release on an enabled entry activates it (a menu button's
// command, a menu toggle's flip, any other entry's kind 0); the root then
// closes the menu. Keys while the menu holds the focus: Up and Down move the
// highlight over the enabled entries, Right or Enter on a sub-menu entry
// opens its menu and moves into it, Left or Escape in a nested menu goes back
// to its parent, Escape in the outer menu closes it, Enter chooses.
//
// Ownership: the menu owns the content widget, its entries and the nested
// menus (hidden children of the menu); a hidden menu is kept for the next
// opening. A menu that already has a parent is never taken as a nested menu
// (it would leave the other menu pointing at an entry it no longer owns).
//
// Thread contract: UI thread only.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"

namespace ulra::tolvi {

class contextual_menu;

// The entry that opens a nested contextual menu: its label is the nested
// menu's title, an arrow at its right end; checked while that menu is open.
class sub_contextual_menu_toggle : public item {
 public:
  sub_contextual_menu_toggle(const std::string& label, std::int32_t id, bool state);
  ~sub_contextual_menu_toggle() override;
  sub_contextual_menu_toggle(const sub_contextual_menu_toggle&) = delete;
  sub_contextual_menu_toggle& operator=(const sub_contextual_menu_toggle&) = delete;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::sub_contextual_menu_toggle); }

  bool get_state() const { return state_; }
  void set_state(bool flag) { state_ = flag; }
  bool is_menu_hover() const { return menu_hover_; }
  void set_menu_hover(bool flag) { menu_hover_ = flag; }
  // Position of the entry's menu in its owner's list of nested menus.
  std::int32_t get_menu_index() const { return menu_index_; }
  void set_menu_index(std::int32_t index) { menu_index_ = index; }

  // Kind 12 with `id` = the menu index and `b_value` = whether it is open.
  void raise_state();

  // The pointer came over the entry: its menu's hover handling runs.
  void on_mouse_enter() override;

  void init_draw(ivec2 origin, float opacity) override;
  void refresh(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;

  // <sub_contextual_menu_toggle> wrapping <sub_contextual_menu_toggle_item>
  // around the item's element, then <menu_index>. The open state is not
  // kept: a loaded menu starts closed.
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

 private:
  contextual_menu* owner_menu() const;
  // Grey of the entry's row among the visible entries of its column.
  rgba row_colour() const;

  bool state_ = false;
  bool menu_hover_ = false;
  std::int32_t menu_index_ = -1;
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>> vertices_;
};

class contextual_menu : public pop_up_widget {
 public:
  // A visible, untitled, fixed menu at (0, 0) for `owner` (may be null),
  // drawn unclipped, with no margin or spacing, holding one empty content
  // widget.
  contextual_menu(const std::string& label, std::int32_t id, item* owner);
  ~contextual_menu() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::contextual_menu); }

  // --- entries ---------------------------------------------------------------------

  // Takes the entry into the content widget, placed by layout. An entry
  // narrower than the widest is widened to it; a wider one widens every
  // entry before it. A null entry is ignored.
  void add_item(item* entry);
  // Takes `sub` as a nested menu: hidden, fixed, given this menu's caller,
  // with a new sub-menu entry titled with its label. A menu that already has
  // a parent is reported and refused; null is ignored.
  void insert_item(contextual_menu* sub);
  // A white separator at 20% across the entry width, 6 pixels high.
  void add_separator();
  // Deletes every entry and nested menu and starts again with a fresh empty
  // content widget.
  void clear_entries();

  widget* get_content() const { return content_; }
  const std::vector<contextual_menu*>& get_sub_menus() const { return sub_menus_; }
  const std::vector<sub_contextual_menu_toggle*>& get_sub_menu_toggles() const { return sub_menu_toggles_; }
  std::int32_t get_entry_width() const { return entry_width_; }
  bool opens_left() const { return opens_left_; }

  // --- caller --------------------------------------------------------------------------

  // Here and on every nested menu, recursively.
  void set_caller(std::int32_t id, const std::string& string_id);
  std::int32_t get_target_id() const { return target_id_; }
  const std::string& get_target_string_id() const { return target_string_id_; }
  // Kind 24 from the menu naming its caller (`i_value` and `caller_id`,
  // `s_value` and `caller_string_id`), so the owner can refresh the entries
  // before they are seen.
  void raise_owner_event();

  // --- pointer and keyboard -------------------------------------------------------------

  // Presses, double clicks and drags are the menu's; a release activates the
  // enabled entry under it (true) or nothing (false).
  bool on_mouse(mouse_event& e) override;
  // The pointer at `point` (menu coordinates): the entry under it is marked,
  // its nested menu opened at once, every other nested menu closed.
  void on_pointer_over(ivec2 point);
  // Every hover mark is cleared; open nested menus stay open.
  void on_mouse_leave() override;
  bool on_key(std::int32_t key, std::int32_t state) override;
  // The entry the keyboard highlights (-1: none), an index into the content.
  std::int32_t get_key_index() const { return key_index_; }
  // Hiding closes every nested menu and unchecks their entries.
  void set_visible(bool flag) override;
  // Inside the content widget or inside an open nested menu.
  bool contains(ivec2 p) const override;
  // Its edge offset and spacing are the content's.
  void set_entry_margin(std::int32_t margin);
  void set_entry_spacing(std::int32_t spacing);
  // Runs the hover handling for the root's hover item when the pointer moved
  // onto an entry the menu did not build (their own enter handling does not
  // tell the menu).
  void on_draw(ivec2 origin, float opacity) override;

  // --- state in the tag format ----------------------------------------------------

  // "<contextual_menu>\n", the widget's element (content and nested menus
  // as its children), <target_id>, <target_string_id> as a text,
  // <entry_width>, <opens_left>, then "</contextual_menu>\n".
  std::ostream& write_xml(std::ostream& os) const override;
  // Probes for the element; reads the children back and finds the content
  // widget, the nested menus and their entries among them. A stream without
  // a content widget gets a fresh one.
  void read_xml(std::istream& is) override;

 private:
  friend class sub_contextual_menu_toggle;
  void make_content();
  // Gives the entry the menu's width rule and hands pointer messages up.
  void adopt_entry(item* entry);
  void open_sub_menu(sub_contextual_menu_toggle& entry);
  void close_sub_menu(sub_contextual_menu_toggle& entry);
  bool activate(item* entry);
  // The content's child under a point in menu coordinates.
  item* entry_at(ivec2 point) const;
  // Rebuilds the nested-menu lists from the children after a read.
  void relink();
  std::int32_t next_enabled_entry(std::int32_t from, std::int32_t step) const;
  // The contextual menu this one is nested in, or null.
  contextual_menu* parent_menu() const;

  widget* content_ = nullptr;
  std::vector<contextual_menu*> sub_menus_;
  std::vector<sub_contextual_menu_toggle*> sub_menu_toggles_;
  std::int32_t target_id_ = invalid_id;
  std::string target_string_id_;
  std::int32_t entry_width_ = 0;
  bool opens_left_ = false;
  std::int32_t key_index_ = -1;
  const item* last_hover_ = nullptr;
};

}  // namespace ulra::tolvi
