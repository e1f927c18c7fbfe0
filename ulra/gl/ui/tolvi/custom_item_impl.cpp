#include "ulra/gl/ui/tolvi/custom_item.h"

#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

void custom_item::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "custom_item::on_draw()");
  if (draw_callback_) draw_callback_(origin, opacity, *this);
}

bool custom_item::on_mouse(mouse_event& e) { return mouse_callback_ ? mouse_callback_(e, *this) : false; }

void custom_item::on_mouse_enter() {
  item::on_mouse_enter();
  if (enter_callback_) enter_callback_(tolvi_interface::instance()->get_mouse_event().local_position, *this);
}

void custom_item::on_mouse_leave() {
  item::on_mouse_leave();
  if (leave_callback_) leave_callback_();
}

}  // namespace ulra::tolvi
