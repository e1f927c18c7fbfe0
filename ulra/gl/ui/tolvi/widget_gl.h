#pragma once
// A container that shows one picture its owner renders with OpenGL: the
// owner draws between `begin_drawing` and `end_drawing` into the GL
// widget's own texture through its own (multisampled) frame buffer, and the
// GL widget draws that texture in its content area on every frame. Preview
// grids use GL widgets as cells; the root lets other subsystems draw into a
// GL widget found by id.
//
// Lifetime: the picture lives as long as the GL widget; its size follows the
// content area at every `begin_drawing`, so a resize takes effect at the
// next picture. The GL names are handed back by the texture and frame
// buffer classes on their own contexts.
//
// Thread contract: UI thread for the tree operations; `begin_drawing`,
// `end_drawing` and the picture's drawing on the thread that draws the
// toolkit, with its context current. Between the two calls the frame buffer
// and the projection are the GL widget's: the owner calls `end_drawing`
// before anything else is drawn.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gl_types.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi {

class widget_gl : public container {
 public:
  // No margin, 320 by 240, the widget's minimum size.
  widget_gl(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
            ivec2 position = {});
  ~widget_gl() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::widget_gl); }

  // Sizes the picture to the content area in `pixel_format` (a GL internal
  // format), binds the frame buffer with the picture as its colour target,
  // sets the viewport to the picture and an orthographic projection in
  // content pixels (y down with `flip`, else up), and clears colour and
  // depth. False, with nothing bound and `end_drawing` not to be called, when
  // no GL context is current on the thread, the content area is empty or
  // larger than the driver's textures, or the frame buffer cannot be bound.
  bool begin_drawing(bool flip, gl::gl_enum pixel_format = 0x8058 /* GL_RGBA8 */);
  // Pops the projection and model-view, restores the viewport, resolves the
  // samples into the picture and unbinds the frame buffer.
  void end_drawing();
  bool is_drawing() const { return drawing_; }

  // Whether the root's brightness leaves the picture alone (on by default).
  void set_ignore_global_brightness(bool flag) { ignore_global_brightness_ = flag; }
  bool get_ignore_global_brightness() const { return ignore_global_brightness_; }
  const gl::texture_rectangle& get_picture() const { return picture_; }

  // "<widget_gl>\n", the container's element inside `<container_widget>`,
  // then "</widget_gl>\n".
  std::ostream& write_xml(std::ostream& os) const override;
  // A `<widget_gl>` element; anything else (a plain `<container>` too) is
  // left unread where it was.
  void read_xml(std::istream& is) override;
  // The container's handling first; else a left press raises kind 1 and a
  // left double click kind 5 (true); anything else gives false.
  bool on_mouse(mouse_event& e) override;
  // Whatever cursor was shown, the arrow comes back.
  void on_mouse_leave() override;
  // The content area is the size less the margins and the title bar; the
  // children are not placed.
  void layout() override;
  // In place of children: the picture in the content area, at the widget's
  // window origin with the given opacity; nothing before the first picture.
  void draw_children(ivec2 origin, float opacity) override;

 private:

  bool ignore_global_brightness_ = true;
  gl::texture_rectangle picture_{true};
  gl::framebuffer frame_buffer_{4, true};
  bool drawing_ = false;
};

}  // namespace ulra::tolvi
