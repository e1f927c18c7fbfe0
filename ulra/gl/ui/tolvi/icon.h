#pragma once
// An item that shows a texture stretched over its rectangle (or fitted and
// centred with keep-aspect), or, without a usable texture, a framed
// placeholder with its centred caption.
//
// Ownership: the icon owns its texture handle, which shares the image of
// the texture it was set from (that image lives while any handle holds it).
// A texture provider, when set, is asked at every draw for the texture to
// show; it returns null when it has none, and the icon then shows its
// placeholder. The provider's texture is only viewed during that draw.
//
// Thread contract: UI thread (drawing on the toolkit's GL thread).

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

class icon : public item {
 public:
  using texture_provider = std::function<const gl::texture*()>;

  icon(const std::string& label, std::int32_t id);
  icon(const icon& other);
  icon& operator=(const icon&) = delete;
  ~icon() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::icon); }

  // The icon shows a new view of `texture` (an empty texture when it has no
  // image); with `resize` the item takes the texture's size.
  void set_texture(const gl::texture& texture, bool resize);
  const gl::texture& get_texture() const { return *texture_; }
  // True when the texture has an image to draw.
  bool has_picture() const;
  void set_texture_provider(texture_provider provider) { texture_source_ = std::move(provider); }
  void set_keep_aspect(bool flag) { keep_aspect_ = flag; }
  bool get_keep_aspect() const { return keep_aspect_; }
  // Downscaled reads: 0 plain, 1 box filter, 2 maximum (used only while the
  // texture is larger than the icon).
  void set_filter_mode(std::int32_t mode) { filter_mode_ = mode; }
  void set_texture_flag(std::uint8_t flag) { texture_flag_ = flag; }
  std::uint8_t get_texture_flag() const { return texture_flag_; }

  // Where a texture of (tw, th) is drawn inside (w, h) keeping its aspect:
  // x, y relative to the item, width, height.
  static std::array<float, 4> fitted_rectangle(float w, float h, float tw, float th);

  void init_draw(ivec2 origin, float opacity) override;
  void refresh(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;

  // <icon> wrapping <icon_item>.
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

 private:
  void build_geometry(ivec2 origin);
  void take_view(const gl::texture* texture);

  std::unique_ptr<gl::texture> texture_;
  texture_provider texture_source_;
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_v2f>> vertices_;
  std::uint8_t texture_flag_ = 0;
  bool keep_aspect_ = false;
  std::int32_t filter_mode_ = 0;
};

}  // namespace ulra::tolvi
