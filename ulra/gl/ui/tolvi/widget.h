#pragma once
// The container the toolkit and the rest of the product use as a window or
// panel: message boxes, pop-ups, contextual menus, document views, table
// rows and the panels other subsystems build all derive from it. It keeps
// its title bar whole through its minimum size, saves itself as its own
// `<widget>` element around the container's, and ignores a null child
// without a report.
//
// Ownership and thread contract: those of the container (container.h).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ulra/gl/ui/tolvi/container.h"

namespace ulra::tolvi {

class tab_widget;

class widget : public container {
 public:
  // The container's constructor; then the minimum size is (title bar
  // width, title bar height + button height) with a title bar, else
  // (0, button height).
  widget(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
         ivec2 position = {});

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::widget); }

  // "<widget>\n", the container's element inside `<container_widget>`, then
  // "</widget>\n".
  std::ostream& write_xml(std::ostream& os) const override;
  // A `<widget>` element, or a `<container>` element read as the container
  // (a widget saved as a plain container); otherwise nothing is read and the
  // stream stays where it was. Missing closing tags are reported and reading
  // goes on.
  void read_xml(std::istream& is) override;

  // The container's operations, except that a null item is ignored without
  // a report.
  void add_item(item* it);
  // Adds the items of a copy of the list; the caller's list is emptied as
  // the container's `add_items` empties it.
  void add_items(std::vector<item*>& list);
  void clear(bool relayout = true) { container::clear(relayout); }
  void remove_item(item* it, bool destroy) { container::remove_item(it, destroy); }
  void set_overlay(std::shared_ptr<container> overlay) { container::set_overlay(std::move(overlay)); }

  // The tab widget holding this widget as a page (not owned); null unless a
  // tab widget set it when it took the page.
  tab_widget* get_owner_tab_widget() const { return owner_tab_widget_; }
  void set_owner_tab_widget(tab_widget* owner) { owner_tab_widget_ = owner; }

 protected:
  // The minimum size that keeps the title bar whole; derived constructors
  // call it once their title bar is measured.
  void apply_title_min_size();

 private:
  tab_widget* owner_tab_widget_ = nullptr;
};

}  // namespace ulra::tolvi
