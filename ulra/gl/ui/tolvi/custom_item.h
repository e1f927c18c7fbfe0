#pragma once
// An item with no look and no behaviour of its own: its owner draws it and
// answers its pointer input through callbacks, while the item takes its
// place in layouts, hit testing, visibility and events like any other. A
// monitoring view or a panel places a drawing of its own among ordinary
// widgets with it.
//
// Callbacks: each is optional; an empty one is not called. They receive the
// item itself, so one function may serve several items. A callback must not
// delete the item it is called for.
//
// Thread contract: UI thread; the draw callback runs on the toolkit's draw
// thread with its GL state current, in absolute window coordinates.

#include <cstdint>
#include <functional>
#include <string>

#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

class custom_item : public item {
 public:
  using draw_callback = std::function<void(const ivec2& position, float opacity, custom_item&)>;
  // True tells the root's dispatch that the item used the pointer message;
  // false lets it go on to the parent containers.
  using mouse_callback = std::function<bool(const mouse_event&, custom_item&)>;
  // Called on every pointer move over the item, with the pointer in item
  // coordinates.
  using enter_callback = std::function<void(const ivec2& position, custom_item&)>;
  using leave_callback = std::function<void()>;

  custom_item(const std::string& label, std::int32_t id) : item(label, id) {}

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::custom_item); }

  // Each replaces the callback; an empty function clears it.
  void set_draw_callback(draw_callback callback) { draw_callback_ = std::move(callback); }
  void set_mouse_callback(mouse_callback callback) { mouse_callback_ = std::move(callback); }
  void set_enter_callback(enter_callback callback) { enter_callback_ = std::move(callback); }
  void set_leave_callback(leave_callback callback) { leave_callback_ = std::move(callback); }

  void on_draw(ivec2 origin, float opacity) override;
  bool on_mouse(mouse_event& e) override;
  void on_mouse_enter() override;
  void on_mouse_leave() override;
  bool follows_pointer_moves() const override { return true; }

 private:
  draw_callback draw_callback_;
  mouse_callback mouse_callback_;
  enter_callback enter_callback_;
  leave_callback leave_callback_;
};

}  // namespace ulra::tolvi
