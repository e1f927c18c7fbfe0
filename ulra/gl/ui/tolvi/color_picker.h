#pragma once
// The toolkit's colour chooser: a swatch of the current colour, a hue and
// saturation wheel and, in the extended layout, red, green, blue, hue,
// saturation and value bars and twelve preset swatches. It edits on behalf of
// another item (the caller): every pointer message raises a value-changed
// event addressed to the caller, and a linked button can be painted in the
// picked colour.
//
// The colour and its HSV triple are kept in step: setting RGB recomputes HSV
// and editing H, S or V recomputes RGB. Alpha is kept but never edited. Hue is
// a fraction of a turn; an undefined hue (grey) is stored as -1/360.
//
// Thread contract: UI thread.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

struct hsv {
  double h = 0.0, s = 0.0, v = 0.0;
};

class color_picker : public item {
 public:
  // The parts a press can grab (0: none).
  enum region : std::int32_t {
    no_region = 0,
    wheel_region = 1,
    switch_region = 2,
    red_bar = 3,
    green_bar = 4,
    blue_bar = 5,
    hue_bar = 6,
    saturation_bar = 7,
    value_bar = 8,
    first_swatch = 9,
    last_swatch = 20,
  };

  color_picker(const std::string& label, std::int32_t id);
  ~color_picker() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::color_picker); }

  // Red, green and blue are clamped to [0, 1]; alpha is kept as given. A
  // channel that is not a number is reported and the colour left unchanged.
  // Raises no event.
  void set_color(double r, double g, double b, double a);
  const rgba& get_color() const { return color_; }
  const hsv& get_hsv() const { return hsv_; }
  bool is_extended() const { return extended_; }

  // Whom the change events address (`invalid_id`: no events) and which
  // button shows the colour (`invalid_id`: none).
  void set_caller(std::int32_t id, const std::string& string_id);
  void set_linked_button(std::int32_t id, const std::string& string_id);
  std::int32_t get_caller_id() const { return caller_id_; }
  const std::string& get_caller_string_id() const { return caller_string_id_; }
  std::int32_t get_linked_button_id() const { return linked_button_id_; }
  const std::string& get_linked_button_string_id() const { return linked_button_string_id_; }

  // Kind 12 addressed to the caller with red, green and blue in a, b and c
  // data; `final` ends a gesture.
  void send_color(bool final);

  // Hue in turns; a hue that rounds to 360 degrees is red.
  static rgba hsv_to_rgb(double h, double s, double v);
  static hsv rgb_to_hsv(double r, double g, double b);
  // The twelve presets (0 red ... 11 white); any other index is black.
  static rgba preset_color(std::int32_t index);

  // The part under an item-local point for the current width and layout.
  std::int32_t region_at(ivec2 local) const;

  bool on_mouse(mouse_event& e) override;

  // <color_picker> wrapping <color_picker_item>, then the caller, the
  // linked button and the layout flag. Neither the layout flag nor the
  // colour is restored: reading keeps the current layout, and the colour is
  // the caller's to give when it opens the picker. A <color> element that
  // earlier files carry is still applied.
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

  // --- drawing ---
  // The colour bar, the wheel with its marker, then the compact layout's
  // switch chevron or the extended layout's six bars with their markers and
  // readouts and the twelve swatches (color_picker_draw_impl.cpp). The
  // geometry follows the colour at every draw; drawing changes no state.
  void init_draw(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;

 private:
  void set_hsv(const hsv& value);
  void paint_linked_button();

  std::int32_t caller_id_ = invalid_id;
  std::string caller_string_id_;
  std::int32_t linked_button_id_ = invalid_id;
  std::string linked_button_string_id_;
  rgba color_{1.0, 1.0, 1.0, 1.0};
  hsv hsv_;
  bool extended_ = true;
  std::int32_t pressed_region_ = no_region;

  // --- drawing ---
  using vertex_array = gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>;
  // Fills the vertex array for the window origin and sorts its runs into the
  // batches that share a line width: filled shapes, 1-pixel lines, 2-pixel
  // lines.
  void build_geometry(ivec2 origin, float opacity);
  // Client memory, so the array holds no GL name and may die on any thread.
  std::unique_ptr<vertex_array> vertices_;
  // One laid-out readout per bar: red, green, blue, hue, saturation, value.
  std::array<text_cache, 6> readouts_;
};

}  // namespace ulra::tolvi
