#pragma once
// The check box: a square skin picture (type 113; ticked in the selected
// state) followed by its text. A click (press and release on the box) flips
// the state and raises kind 12 with the new state in `b_value`; a replayed
// kind 12 sets the state without an event.
//
// The state is the owner's to keep: the box saves only its <item> element.
// Sizing: with auto size the width is the text width + height + 4 (clamped);
// the shown text is cut with "..." to the room beside the square.
//
// Thread contract: UI thread (drawing on the toolkit's GL thread).

#include <cstdint>
#include <string>

#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

class check_box : public item {
 public:
  check_box(const std::string& label, std::int32_t id, bool checked);

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::check_box); }

  bool is_checked() const { return checked_; }
  // No event.
  void set_checked(bool flag) { checked_ = flag; }
  bool is_pressed() const { return pressed_; }

  // Kind 12 with the state.
  virtual void send_state();

  void update_layout() override;
  void update_label_layout() override;
  bool on_mouse(mouse_event& e) override;
  void apply_event(const event& e) override;
  void on_draw(ivec2 origin, float opacity) override;

 private:
  bool checked_ = false;
};

}  // namespace ulra::tolvi
