#include "ulra/gl/ui/tolvi/pop_up_widget.h"

#include <algorithm>
#include <vector>

namespace ulra::tolvi {

pop_up_widget::pop_up_widget(item* owner) : widget("", invalid_id, true, false, true), owner_(owner) {}

void pop_up_widget::on_focus_lost(item* next) {
  widget::on_focus_lost(next);
  // The pop-ups whose owners are being told right now: pop-ups owned from
  // inside one another would otherwise pass the notice around forever. Kept
  // outside the object, since an owner may delete its pop-up on the notice.
  thread_local std::vector<const pop_up_widget*> notifying;
  if (!owner_ || std::find(notifying.begin(), notifying.end(), this) != notifying.end()) return;
  notifying.push_back(this);
  const pop_up_widget* self = this;
  owner_->on_focus_lost(next);
  notifying.erase(std::find(notifying.begin(), notifying.end(), self));
}

}  // namespace ulra::tolvi
