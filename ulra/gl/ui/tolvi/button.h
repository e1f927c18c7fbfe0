#pragma once
// The push button and the sub-list button (the expand/collapse arrow a list
// row owns).
//
// A button raises kind 0 (type 2, its id) when clicked: on the release
// inside its area, bounds included, or on the press with
// `action_on_mouse_down`; with `send_event_on_button_hold` once more per
// drawn frame while it is held down. An item with the confirmation flag asks
// first in a "Confirmation Box" at the last pointer position; the click
// event is raised only when the operator answers "OK".
//
// Looks by skin type: 1 a three-slice skin picture whose 10-pixel caps keep
// their size; 15 a framed flat face; 46 one flat rectangle; -1 the button's
// own picture (`set_icon`) over a hover background; any other type its skin
// picture stretched over the item.
//
// Ownership: the button owns its vertex array; the picture shares its image
// with the texture it was set from (copies of the button share it too).
// Thread contract: UI thread (drawing on the toolkit's GL thread).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

class button : public item {
 public:
  // Skin type 1, stored without resizing.
  button(const std::string& label, std::int32_t id);
  // Member-wise; the copy gets its own vertex array.
  button(const button& other);
  button& operator=(const button&) = delete;
  ~button() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::button); }

  // Types 1, 15 and 46 show the text; any other hides it and takes the size
  // of that type's skin picture (state free) when the skin has one.
  void set_skin_type(std::int32_t type);
  // Skin type -1 with `picture` as the face; `resize` takes its size.
  void set_icon(const gl::texture_rectangle& picture, bool resize);
  const gl::texture_rectangle& get_icon() const { return icon_; }

  void set_action_on_mouse_down(bool flag) { action_on_mouse_down_ = flag; }
  bool get_action_on_mouse_down() const { return action_on_mouse_down_; }
  void set_send_event_on_button_hold(bool flag) { send_event_on_button_hold_ = flag; }
  bool get_send_event_on_button_hold() const { return send_event_on_button_hold_; }
  // Lists mark the row under the pointer; drawn like a hover.
  void set_highlighted(bool flag) { highlighted_ = flag; }
  bool is_highlighted() const { return highlighted_; }
  bool is_pressed() const { return pressed_; }
  // The pointer position (UI pixels) of the last pointer message.
  ivec2 get_last_pointer_position() const { return last_pointer_position_; }

  // The click: raises the event, or asks for confirmation first.
  virtual void activate();

  bool on_mouse(mouse_event& e) override;
  void init_draw(ivec2 origin, float opacity) override;
  void refresh(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;

  // <button> wrapping <button_item>, then the two flags. Reading also takes
  // a plain <item> element (older files stored buttons as items).
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

 protected:
  // The click event: kind 0 with the button's type and id.
  virtual event click_event() const;
  // Raises `e` at once, or after "OK" in a confirmation box when the item
  // asks for one.
  void confirm_and_raise(event e);
  // The face geometry for the window origin (every frame: the item may move).
  void build_geometry(ivec2 origin);
  void ask_confirmation(event e);
  void draw_text_face(ivec2 origin, float opacity);

  bool action_on_mouse_down_ = false;
  bool send_event_on_button_hold_ = false;
  bool highlighted_ = false;
  ivec2 last_pointer_position_;
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_t2f_v2f>> vertices_;
  gl::texture_rectangle icon_;
};

// The expand/collapse arrow of a list row: its click raises kind 0 with the
// row's id and the expanded state. The owning list sets both.
class sub_list_button : public button {
 public:
  sub_list_button(const std::string& label, std::int32_t id) : button(label, id) {}

  void set_row_id(std::int32_t id) { row_id_ = id; }
  std::int32_t get_row_id() const { return row_id_; }
  void set_expanded(bool flag) { expanded_ = flag; }
  bool is_expanded() const { return expanded_; }

  void refresh(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;

 protected:
  event click_event() const override;

 private:
  std::int32_t row_id_ = -1;
  bool expanded_ = false;
};

}  // namespace ulra::tolvi
