#include "ulra/gl/ui/tolvi/texture_inspector.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/icon.h"
#include "ulra/gl/ui/tolvi/label.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t spacing = 18;
constexpr std::int32_t inspector_width = 600;
constexpr std::int32_t icon_max_width = 200;
constexpr ivec2 caption_size{200, 20};
// Icon and caption side by side, one texture per row.
constexpr std::int32_t grid_layout = 2;

ivec2 icon_size_of(const gl::texture& t) {
  const std::int32_t w = t.width();
  const std::int32_t h = t.height();
  if (w <= 0 || h <= 0) return {icon_max_width, icon_max_width};
  const std::int32_t shown_width = std::min(w, icon_max_width);
  return {shown_width, static_cast<std::int32_t>(static_cast<double>(h) / w * shown_width)};
}

std::string caption_of(const gl::texture& t) {
  return "id: " + std::to_string(t.block()->id_) + " size: " + std::to_string(t.width()) + "x" +
         std::to_string(t.height());
}

}  // namespace

bool fill_inspector(const gl::tex_manager& manager, container& target) {
  if (!target.is_shown() || target.is_folded() || target.is_collapsed()) {
    target.clear();
    return false;
  }

  target.lock_layout();
  target.set_layout_direction(grid_layout);
  target.set_item_spacing(spacing);
  if (target.is_auto_size()) {
    if (target.get_max_size().x != inspector_width) target.set_max_width(inspector_width);
  } else if (target.get_width() != inspector_width) {
    target.set_width(inspector_width);
  }

  // Held while the handles are read: a texture destroyed meanwhile on
  // another thread waits in its unregistration until the fill is done.
  std::lock_guard lock(gl::tex_manager::mutex());
  const std::vector<const gl::texture*> textures = manager.inspector_entries();
  std::int32_t used = 0;
  for (const gl::texture* t : textures) {
    auto* picture = dynamic_cast<icon*>(target.get_item(used));
    auto* caption = dynamic_cast<label*>(target.get_item(used + 1));
    if (!picture || !caption) {
      // Children of other kinds are not the inspector's: start over here.
      target.remove_item_range(used, target.get_item_count() - used);
      picture = new icon("", invalid_id);
      caption = new label("", invalid_id);
      target.add_item(picture);
      target.add_item(caption);
    }
    picture->set_size(icon_size_of(*t));
    picture->set_texture(*t, false);
    caption->set_label(caption_of(*t));
    caption->set_size(caption_size);
    used += 2;
  }
  if (target.get_item_count() > used) target.remove_item_range(used, target.get_item_count() - used);
  target.unlock_layout(true);
  return true;
}

}  // namespace ulra::tolvi
