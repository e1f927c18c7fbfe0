#pragma once
// The toolkit's two-state control: a rectangle with a text that is on or off,
// flipped by a click (on the release, or on the press when configured) and
// reported as a value event (kind 12). It may show an icon at its left (or at
// the top of a tall toggle), a side button at its right end that raises its
// own activation event (kind 0) without changing the state, and it may let
// the operator rename it in place (F2 or a double click). The skin type picks
// the look: flat rectangles, a tab-like underline, frameless and transparent
// variants, an inset frame, a rounded capsule, or a skin picture per state.
// List rows (list_item.h) derive from it.
//
// Ownership: the toggle owns its rename pop-up while a rename runs (the root
// only points to it) and shares its icon with whoever gave it. A copy gets
// its own face geometry and never the source's open editor.
//
// Thread contract: UI thread only (drawing on the thread of the toolkit's GL
// context while the UI thread waits); no locks.

#include <cstdint>
#include <memory>
#include <string>

#include "ulra/bit_field.h"
#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::gl {
class texture;
}  // namespace ulra::gl

namespace ulra::tolvi {

class pop_up_widget;

// The option bits of `set_undo`: which events carry their before and after
// states, from which the root records one undo action.
enum class toggle_undo : std::uint32_t { state = 0, text = 1 };

// The face `set_draw_style` forces over the skin type's own look.
enum class toggle_style : std::int32_t { by_skin = 0, flat = 1, capsule = 2, capsule_mirrored = 3 };

class toggle : public item {
 public:
  // Skin type 15, auto-size off.
  toggle(const std::string& text, std::int32_t id, bool state);
  // Everything but an open editor and the face's GL storage: the copy shares
  // the icon and gets its own geometry.
  toggle(const toggle& other);
  toggle& operator=(const toggle&) = delete;
  // Deletes an open rename pop-up.
  ~toggle() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::toggle); }

  // No event, no redraw request.
  void set_state(bool state) { state_ = state; }
  bool get_state() const { return state_; }
  void set_editable(bool flag) { editable_ = flag; }
  bool is_editable() const { return editable_; }
  void set_action_on_mouse_down(bool flag) { action_on_mouse_down_ = flag; }
  bool get_action_on_mouse_down() const { return action_on_mouse_down_; }
  bool is_editing() const { return editing_; }

  // Stores the type; the flat, frameless, capsule and tab looks show the
  // label, every other type hides it and takes its picture's size (when the
  // skin holds one).
  void set_skin_type(std::int32_t type);
  // The icon shares the texture; the scale is clamped to [0, 1], and a
  // changed scale fits the width again (a new texture alone does not).
  void set_icon(std::shared_ptr<gl::texture> texture, double scale);
  double get_icon_scale() const { return icon_scale_; }
  // Shows the side button with the picture of `type`; its size becomes that
  // picture's (free state), or (0, 0) when the skin has none.
  void set_side_button(bool present, std::int32_t type);
  void set_side_button_size(ivec2 size) { side_button_size_ = size; }
  bool has_side_button() const { return has_side_button_; }
  ivec2 get_side_button_size() const { return side_button_size_; }
  // Point in item coordinates (strict bounds, halves truncated).
  bool on_side_button(ivec2 p) const;
  // Which events carry their before and after states.
  void set_undo(toggle_undo which, bool on) { undo_flags_.set_bit_value(static_cast<std::uint8_t>(which), on); }
  bool records_undo(toggle_undo which) const {
    return undo_flags_.get_bit_value(static_cast<std::uint8_t>(which));
  }
  void set_draw_style(toggle_style style) { draw_style_ = style; }
  void set_dark_frame(bool flag) { dark_frame_ = flag; }
  void set_skin_overlay(bool flag) { skin_overlay_ = flag; }

  // Opens the rename editor over the toggle (editable toggles, one at a
  // time); its validated text becomes the label and raises kind 7.
  void start_label_edit();

  // Inverts the state and returns the new one (raises nothing).
  virtual bool flip_state();
  // Kind 12 with the state; kind 7 with the new and the previous label.
  virtual void notify_state_changed();
  virtual void notify_text_changed();
  // Kind 0 of a click on the side button, with the unchanged state.
  virtual void notify_side_button();
  // The rename editor's events: a validated text (kind 7) or a dismissal
  // (kind 23) close it; others are ignored.
  virtual void on_label_editor_event(event& e);
  // Hooks of subclasses that build and draw a face of their own; true when
  // they did, so the toggle's own face is skipped.
  virtual bool build_custom_geometry(ivec2, float) { return false; }
  virtual bool draw_custom_background(ivec2, float) { return false; }

  // Auto-size: text width + 8, room for a square icon and the side button,
  // within the minimum and maximum width; then the text is elided.
  void update_layout() override;
  // The shown text cut with "..." into the width the icon and the side
  // button leave.
  void update_label_layout() override;

  std::ostream& write_xml(std::ostream& os) const override;
  // Reads one <toggle> element when it comes next; otherwise leaves the
  // stream and the toggle as they were.
  void read_xml(std::istream& is) override;

  void init_draw(ivec2 origin, float opacity) override;
  void refresh(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;

  bool on_key(std::int32_t key, std::int32_t state) override;
  bool on_mouse(mouse_event& e) override;
  void on_mouse_enter() override;
  void on_mouse_leave() override;
  // Replay: kind 12 sets the state, kind 7 the label, both without events;
  // only events with the toggle's id.
  void apply_event(const event& e) override;

  // The label editor's pop-up while a rename runs (null otherwise).
  pop_up_widget* get_label_editor() const { return label_editor_w_.get(); }

  // The vertices of the face, for the drawing and for checks.
  using face_array = gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>;
  static constexpr std::uint32_t face_vertices = 120;

 protected:
  // Kinds 12 and 7 of the toggle itself, with the undo states the flags ask
  // for; list rows address theirs differently.
  event state_event() const;
  event label_event() const;
  // The width the text may use after the icon and the side button.
  std::int32_t text_room() const;
  bool icon_loaded() const;
  // Draws run `index` of the face.
  void draw_run_list(std::size_t index);
  // Writes a quad (top-left, bottom-left, top-right, bottom-right) at vertex
  // `first` and records it as a strip in run list `list`.
  void put_quad(gl::gl_vertex_c4f_v2f* v, std::int32_t first, std::int32_t list, float x0, float y0, float x1,
                float y1, const rgba& left, const rgba& right);
  void draw_text_and_decorations(ivec2 origin, float opacity);
  // Draws a skin picture over a rectangle with the program its texture needs.
  void draw_skin_picture(gl::texture* picture, const rgba& colour, std::int32_t mode, float opacity,
                         double brightness, float x, float y, float w, float h);

  bool state_ = false;
  bool action_on_mouse_down_ = false;
  bool editable_ = false;
  bool editing_ = false;
  std::unique_ptr<pop_up_widget> label_editor_w_;
  std::shared_ptr<gl::texture> icon_;
  double icon_scale_ = 1.0;
  bool has_side_button_ = false;
  std::int32_t side_button_skin_type_ = 0;
  ivec2 side_button_size_;
  bool side_button_hovered_ = false;
  bool side_button_pressed_ = false;
  bool side_button_armed_ = false;
  std::unique_ptr<face_array> vertex_array_;
  bit_field<> undo_flags_;
  toggle_style draw_style_ = toggle_style::by_skin;
  bool dark_frame_ = true;
  bool skin_overlay_ = false;
  // Lives as long as the toggle: the editor's queued events hold it weakly
  // and are dropped once the toggle is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ulra::tolvi
