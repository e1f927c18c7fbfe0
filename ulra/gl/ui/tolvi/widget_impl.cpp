#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi {

widget::widget(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
               ivec2 position)
    : container(label, id, visible, has_title_bar, fixed, position) {
  apply_title_min_size();
}

void widget::apply_title_min_size() {
  if (has_title_bar_) set_min_size(title_bar_size_.x, title_bar_size_.y + button_size_.y);
  else set_min_size(0, button_size_.y);
}

void widget::add_item(item* it) {
  if (it) container::add_item(it);
}

void widget::add_items(std::vector<item*>& list) {
  std::vector<item*> copy = list;
  list.clear();
  container::add_items(copy);
}

}  // namespace ulra::tolvi
