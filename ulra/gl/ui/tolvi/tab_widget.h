#pragma once
// A container that shows one of several pages (widgets) under a bar of tabs:
// two scroll buttons around a clipped row of tabs (a list with one row per
// enabled page), a new-tab button and a combo box of the page names. A page
// can leave the tab widget as a floating top-level window of the root and be
// docked back, by the program, by its tab's side button or by its own close
// button.
//
// Ownership: docked pages and the bar are children of the tab widget and
// are deleted with it. A floating page is a top-level container owned by
// the root; destroying the tab widget leaves it with the root, detached from
// the tab widget (its callback and its owner pointer no longer reach it).
// `clear` deletes every page, docked or floating. A page the tab widget no
// longer holds (deleted by someone else meanwhile) is dropped from the page
// list, never deleted a second time.
//
// Events: the bar's and the floating pages' events come back through
// callbacks that hold only a weak token of the tab widget, so one queued
// before its destruction finds it gone and does nothing.
//
// State: the <tab_widget> element holds the container's element with the
// docked pages (the bar is rebuilt, never saved), the floating pages with
// their positions in the tab order, and the current page.
//
// Thread contract: UI thread only; no locks.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/status.h"

namespace ulra::tolvi {

class button;
class combo;
class list;
class widget;

class tab_widget : public container {
 public:
  // The container's constructor with the first six arguments; margin and
  // item spacing 0; the bar is built by the first layout.
  tab_widget(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
             ivec2 position = {}, bool reorderable_tabs = false);
  // Detaches the floating pages (they stay with the root), then the
  // container deletes the docked pages and the bar.
  ~tab_widget() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::tab_widget); }

  // --- pages -----------------------------------------------------------------------

  // A widget becomes the last page: no title bar, fixed, hidden, its tab
  // widget recorded; the first page becomes current. Null is ignored.
  void add_page(widget* page);
  // Only widgets are taken (as pages); any other item is deleted and not
  // added (the tab widget owns what it is handed).
  void add_item(item* it);
  // Every widget of the list becomes a page; the list is emptied.
  void add_items(std::vector<item*>& list);
  // A new page with the name and the invalid id.
  widget* new_page(const std::string& name);
  widget* get_current_page() const { return current_page_; }
  // -1 when no page is current.
  std::int32_t get_current_tab_id() const { return current_tab_id_; }
  std::int32_t get_page_count() const { return static_cast<std::int32_t>(pages_.size()); }
  // Null for an index outside the pages.
  widget* get_page(std::int32_t index) const;
  // True when a page exists at the index and floats.
  bool is_page_detached(std::int32_t index) const;
  // Deletes the page (a floating one through the root); the later pages
  // move down one index. An index outside the pages removes nothing.
  void remove_page(std::int32_t index);
  // Deletes every page, docked or floating; the bar stays. The argument is
  // ignored (the container's signature).
  void clear(bool relayout = true);

  // Shows the page at the index and hides the other docked ones; the
  // current index again only brings a floating page to the front. An index
  // outside the pages does nothing.
  void select_page(std::int32_t index);
  // The next page, wrapping to the first or stopping at the last.
  void select_next_tab(bool wrap);

  // Floats a docked page (a top-level container of the root with a title
  // bar and a pin close button) or docks a floating one back (selected and
  // shown). Nothing for an index outside the pages or no change of state.
  void set_page_floating(std::int32_t index, bool floating);
  // The first page with the id changes state; nothing when none has it.
  void toggle_page_docking(std::int32_t id);
  // The callback of every floating page: its close (kind 18) docks it and
  // raises kind 18 from the tab widget; other events go on unchanged.
  void on_page_event(const event& e);

  // --- bar settings ----------------------------------------------------------------

  // The tabs form a grid (columns > 0: that many tab widths wide); the
  // scroll buttons, the new-tab button and the combo are hidden.
  void set_tab_grid(std::int32_t columns);
  void set_new_tab_button_visible(bool flag);
  void set_page_combo_visible(bool flag);
  void set_fit_to_tabs(bool flag);
  void set_tab_width(std::int32_t width);
  void set_tabs_editable(bool flag);
  // Pages open under their own tab; choosing the current tab again shows or
  // hides its page.
  void set_drop_down_pages(bool flag) {
    drop_down_pages_ = flag;
    update_layout();
  }
  void set_tabs_contextual_menu(std::shared_ptr<container> menu);
  // Each does nothing while the bar is not built.
  void set_list_margin(std::int32_t margin);
  void set_tab_enabled(std::int32_t index, bool flag);
  void set_new_tab_button_enabled(bool flag);
  void set_tab_skin_type(std::int32_t index, std::int32_t type);
  // Opens the in-place editor of the page's tab when tabs are editable.
  void edit_tab_title(std::int32_t index);

  // --- the bar (tab_bar_impl.cpp) --------------------------------------------------

  // Builds the bar once, then refreshes its tabs and combo from the pages.
  void rebuild_tab_bar();
  // Scrolls the row of tabs by one tab width, never past either end.
  void scroll_tabs(bool forward);
  container* get_header() const { return header_; }
  list* get_tab_list() const { return tab_list_; }
  combo* get_page_combo() const { return page_combo_; }
  button* get_scroll_button(bool right) const { return right ? scroll_right_button_ : scroll_left_button_; }
  button* get_new_tab_button() const { return new_tab_button_; }
  container* get_tab_strip() const { return tab_strip_; }
  std::int32_t get_tab_scroll() const { return tab_scroll_; }

  // --- layout, replay and state ----------------------------------------------------

  void layout() override;
  // Kinds 7, 9, 18, 19, 20 addressed to the tab widget; then kind 13 or 7
  // with a page index selects or renames that page.
  void apply_event(const event& e) override;
  // One picture per page: "<prefix>_<label>_<page label>_<label>.png"
  // (blanks as "_"); the current page is selected again after. The first
  // failure is the result.
  status_t save_screenshot(const std::string& prefix);
  std::ostream& write_xml(std::ostream& os) const override;
  // Reads a <tab_widget> element when one comes next (the pages held before
  // are deleted); otherwise leaves the stream and the tab widget as they
  // were. Malformed or hostile input is reported and read on; never throws.
  void read_xml(std::istream& is) override;

 private:
  friend struct tab_widget_callbacks;
  // The page is still the tab widget's child or a top-level container of
  // the root (not deleted meanwhile by someone else).
  bool page_held(const widget* page) const;
  bool page_docked(const widget* page) const;
  // Deletes a held page: a docked one directly, a floating one through the
  // root.
  void release_page(widget* page);
  // Floating pages are detached: no callback, no owner.
  void detach_floating_pages();
  void build_tab_bar();
  // Deletes the bar (the container's reader deletes every child); the next
  // layout builds it again.
  void drop_tab_bar();
  void arrange_tab_bar();
  void set_side_button(std::int32_t index);
  // The bar's handlers.
  void on_tab_list_event(const event& e);
  void on_combo_event(const event& e);
  void on_new_tab();
  // An event of the tab widget carrying its id and type.
  event own_event(const event& from) const;

  std::int32_t current_tab_id_ = -1;
  widget* current_page_ = nullptr;
  std::vector<widget*> pages_;
  container* header_ = nullptr;
  button* scroll_left_button_ = nullptr;
  button* scroll_right_button_ = nullptr;
  button* new_tab_button_ = nullptr;
  container* tab_strip_ = nullptr;
  list* tab_list_ = nullptr;
  combo* page_combo_ = nullptr;
  std::int32_t tab_layout_mode_ = 0;
  std::int32_t tab_columns_ = -1;
  std::int32_t tab_strip_width_ = 120;
  std::int32_t tab_height_ = 16;
  bool show_new_tab_button_ = false;
  bool show_page_combo_ = true;
  std::int32_t tab_scroll_ = 0;
  bool fit_to_tabs_ = true;
  bool editable_tabs_ = false;
  bool drop_down_pages_ = false;
  bool reorderable_tabs_ = false;
  std::shared_ptr<container> tab_contextual_menu_;
  // Held only here; callbacks keep weak references.
  std::shared_ptr<tab_widget*> alive_;
};

}  // namespace ulra::tolvi
