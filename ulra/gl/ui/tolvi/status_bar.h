#pragma once
// The one-line bar along the bottom of the product window: three text
// fields (left, centre, right) side by side, separated by two thin vertical
// lines. The root installs it (`tolvi_interface::set_status_bar`), places it
// across the window's width, resizes it with the window and deletes it;
// `tolvi_interface::set_status_text` writes the centre field.
//
// The bar draws faded (0.3 of the opacity it is given) while the pointer is
// elsewhere and fully opaque while the pointer is over it. A left double
// click raises kind 0 with `i_value` the field under the pointer (0, 1, 2;
// -1 between fields).
//
// The bar keeps no state of its own in the tag format: it is rebuilt by the
// product at every start, and its texts are transient. It writes and reads
// the container's element; reading one keeps the bar's own five children
// (the element's children are dropped), so the fields stay the bar's.
//
// Thread contract: UI thread only.

#include <array>
#include <cstdint>
#include <string>

#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/line.h"

namespace ulra::tolvi {

class status_bar : public container {
 public:
  static constexpr float idle_fade = 0.3f;

  // Visible, without title bar, fixed, at (0, 0); 16 pixels high; the five
  // children built and laid out.
  status_bar(const std::string& label, std::int32_t id);
  // Deletes the children, then the container part.
  ~status_bar() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::status_bar); }

  void set_left_text(const std::string& text) { fields_[0]->set_label(text); }
  void set_centre_text(const std::string& text) { fields_[1]->set_label(text); }
  void set_right_text(const std::string& text) { fields_[2]->set_label(text); }
  const std::string& get_left_text() const { return fields_[0]->get_label(); }
  const std::string& get_centre_text() const { return fields_[1]->get_label(); }
  const std::string& get_right_text() const { return fields_[2]->get_label(); }
  // 0 left, 1 centre, 2 right; null otherwise.
  label* get_field(std::int32_t index) const;
  line* get_separator(std::int32_t index) const;

  // The share of the width each field gets (relative to their sum). Shares
  // that are negative, not finite or add up to nothing are reported and
  // refused.
  void set_field_shares(float left, float centre, float right);
  const std::array<float, 3>& get_field_shares() const { return field_shares_; }

  // The factor drawing applies to the opacity: 0.3 while the pointer is
  // elsewhere (when fading while idle), 1 over the bar.
  float get_fade() const { return fade_; }
  void set_fade_when_idle(bool flag);
  bool get_fade_when_idle() const { return fade_when_idle_; }

  // The item's size change, then the field layout.
  void set_size(std::int32_t w, std::int32_t h) override;
  void resize(ivec2 size) { set_size(size.x, size.y); }

  bool on_mouse(mouse_event& e) override;
  void on_mouse_enter() override;
  void on_mouse_leave() override;
  void container_draw(ivec2 origin, float opacity) override;
  // The container's element, then the bar's own fields and lines again,
  // with the texts they held, laid out at the size read.
  void read_xml(std::istream& is) override;

  // The field under a point in bar coordinates (x only; both edges of a
  // field count): 0, 1, 2 or -1.
  std::int32_t field_at(std::int32_t x) const;

 private:
  void layout_fields();
  // Makes and adds the fields and the lines (the bar has no children yet).
  void build_children();

  float fade_ = idle_fade;
  bool fade_when_idle_ = true;
  std::array<line*, 2> separators_{};   // children, owned through the container
  std::array<label*, 3> fields_{};      // children, owned through the container
  std::array<float, 3> field_shares_{0.2f, 0.6f, 0.2f};
};

}  // namespace ulra::tolvi
