#pragma once
// A widget that floats above everything else and closes when the keyboard
// focus leaves it: a combo box's open drop-down, the in-place editors of
// other items, the contextual menus. The root keeps at most one current
// pop-up (`tolvi_interface::set_pop_up`) and draws it above the top-level
// containers.
//
// Ownership: the pop-up is created and deleted by its owner (or, for
// contextual menus, kept by the code that built them); the root only points
// to it. `owner_` is not owned and must outlive the pop-up or be cleared
// with `set_owner(nullptr)` first.
//
// Thread contract: UI thread only.

#include <cstdint>

#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi {

class pop_up_widget : public widget {
 public:
  // Empty label, invalid id, visible, no title bar, fixed, at (0, 0).
  explicit pop_up_widget(item* owner);

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::pop_up_widget); }

  // The container's reaction (hiding itself with kind 23 unless the focus
  // went inside it or into a pop-up opened from inside it), then the owner
  // learns of the move too, last.
  void on_focus_lost(item* next) override;

  item* get_owner() const { return owner_; }
  void set_owner(item* owner) { owner_ = owner; }

 private:
  item* owner_ = nullptr;
};

}  // namespace ulra::tolvi
