#include "ulra/gl/ui/tolvi/skin.h"

#include <GL/glew.h>

#include "ulra/assert.h"
#include "ulra/gl/texture.h"
#include "ulra/log_stream.h"
#include "ulra/string_utils.h"
#include "ulra/system/path_utils.h"
#include "ulra/system/png_file.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::tolvi {

namespace {

// Skin pictures are icons and bars drawn at a quarter of their size: a file
// declaring more than this (16 MiB of RGBA) is not a skin picture.
constexpr std::uint64_t max_skin_pixels = 2048ull * 2048;

std::int32_t key_of(skin_type type, skin_state state) { return type * 4 + static_cast<std::int32_t>(state); }

bool drawn_without_picture(skin_type type) {
  return type == 4 || type == 5 || type == 46 || type == 54 || type == 68 || type == 137;
}

// One period over every type: a panel full of unknown types reports once.
timing::report_throttle& unknown_type_throttle() {
  static timing::report_throttle throttle{10000};
  return throttle;
}

}  // namespace

skin::~skin() { clear_textures(); }

skin::available_list& skin::available_skins() {
  static available_list list;
  return list;
}

void skin::load(const std::string& folder) {
  clear_textures();
  folder_ = folder;
  for (const skin_file& f : skin_files()) {
    load_texture(string_utils::join_path(folder, f.file), f.type, f.state, f.scale_one ? 1 : ui_scale_);
  }
}

void skin::load_texture(const std::string& path, skin_type type, skin_state state, std::int32_t scale) {
  const std::int32_t key = key_of(type, state);
  available_list& list = available_skins();
  if (list.find(key) == list.end()) list[key] = available_skin{true, string_utils::remove_extension(path)};
  if (!system::file_exists_no_check(path)) return;

  picture<std::uint8_t, 4> pixels;
  // An undecodable picture is reported at the slot's first lookup.
  if (!system::load_png(path, pixels, max_skin_pixels).ok()) return;
  auto texture = std::make_unique<gl::texture_ui>();
  texture->set_scale(scale);
  texture->put_data(pixels.width(), pixels.height(), pixels.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
  if (!texture->is_valid()) return;
  if (texture->generate_mipmaps()) {
    texture->bind();
    texture->set_parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    texture->set_parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    texture->unbind();
  }
  set_texture(std::move(texture), type, state, 0);
}

void skin::set_texture(std::unique_ptr<gl::texture_ui> texture, skin_type type, skin_state state,
                       std::int32_t index) {
  if (!texture || !texture->is_valid()) return;
  auto& slots = textures_[key_of(type, state)];
  auto& slot = slots[index];
  ULRA_ASSERT_MSG(!slot, "skin::set_texture : texture already exists");
  slot = std::move(texture);
}

std::pair<bool, gl::texture*> skin::get_texture(skin_type type, skin_state state, std::int32_t index) {
  if (drawn_without_picture(type)) return {true, nullptr};
  const std::int32_t key = key_of(type, state);
  auto in = [index](const std::map<std::int32_t, std::unique_ptr<gl::texture_ui>>& slots) {
    auto it = slots.find(index);
    return it == slots.end() ? std::pair<bool, gl::texture*>{false, nullptr}
                             : std::pair<bool, gl::texture*>{true, it->second.get()};
  };
  if (auto it = textures_.find(key); it != textures_.end()) return in(it->second);
  if (state != skin_state::free) {
    if (auto it = textures_.find(key_of(type, skin_state::free)); it != textures_.end()) return in(it->second);
  }
  available_list& list = available_skins();
  auto entry = list.find(key);
  if (entry == list.end()) {
    if (unknown_type_throttle().due()) {
      log_warning << "Skin type " << type << " could not be found in the list of available skins!"
                  << timing::repeat_note;
    }
  } else if (entry->second.report_pending && !entry->second.name.empty()) {
    entry->second.report_pending = false;
    log_warning << "Could not find texture for skin : " << type << " (" << entry->second.name << ")";
  }
  return {false, nullptr};
}

void skin::clear_textures() { textures_.clear(); }

std::size_t skin::texture_count() const {
  std::size_t n = 0;
  for (const auto& [key, slots] : textures_) n += slots.size();
  return n;
}

}  // namespace ulra::tolvi
