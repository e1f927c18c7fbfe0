#pragma once
// The root's guard for an item pointer held across calls into items and
// listeners, which may destroy any item: the pointer reads null once its
// item is gone (`tolvi_interface::forget` clears every held copy). Scoped;
// holds nest. For the root's own _impl files.

#include <vector>

#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

class tolvi_interface::held_item {
 public:
  held_item(tolvi_interface& root, item* it) : root_(root), item_(it) { root_.held_items_.push_back(&item_); }
  ~held_item() { std::erase(root_.held_items_, &item_); }
  held_item(const held_item&) = delete;
  held_item& operator=(const held_item&) = delete;
  item* get() const { return item_; }

 private:
  tolvi_interface& root_;
  item* item_;
};

}  // namespace ulra::tolvi
