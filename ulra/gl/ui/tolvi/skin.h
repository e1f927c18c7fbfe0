#pragma once
// The pictures of the toolkit's controls: one texture per skin type and skin
// state, loaded from the PNG files of a skin folder (the file names are
// fixed by `skin_files`). Every item names its look by a skin type; drawing
// asks the skin for the texture of that type in the item's state and draws
// it with the drawing primitives (draw.h). The skin holds pictures only.
//
// Ownership: the skin owns its textures; a texture from `get_texture` is
// valid until the next `load` or `clear_textures`, so drawing code fetches
// it when it draws. The root owns the one skin of the program.
//
// Thread contract: every operation that creates, uses or deletes textures
// runs on the thread of the toolkit's GL context (the UI thread). The list
// of available skins and the time of the last unknown-type report are
// process-wide and used from that thread only; they take no lock. Loading
// a folder without pictures touches no GL.
//
// Reports: a lookup of a slot the loader could not fill is reported once per
// run and key; a lookup of a type no table entry names is reported at most
// once every 10 seconds over all types; storing into a taken slot goes
// through the assertion helper.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "ulra/gl/texture.h"
#include "ulra/noncopyable.h"

namespace ulra::tolvi {

using skin_type = std::int32_t;

// Stored in item state: 0 is never used.
enum class skin_state : std::int32_t { free = 1, hover = 2, selected = 3 };

// One picture file of the skin folder and the slot it fills.
struct skin_file {
  skin_type type;
  skin_state state;
  const char* file;
  bool scale_one = false;  // loaded at scale 1 whatever the skin's scale
};

// The 375 pictures of a complete skin, for 220 types.
std::span<const skin_file> skin_files();

class skin : noncopyable {
 public:
  // An entry of the list of available skins, made the first time the loader
  // is asked for a key and never replaced while the program runs.
  struct available_skin {
    bool report_pending = true;
    std::string name;  // the file name without folder and extension
  };
  // Texture key: type x 4 + state.
  using available_list = std::map<std::int32_t, available_skin>;

  skin() = default;
  virtual ~skin();

  // Deletes every texture, then loads every picture of `skin_files` found in
  // the folder. Missing or undecodable files leave their slot empty and are
  // reported at their first lookup.
  void load(const std::string& folder);
  // One picture into (type, state, sub-index 0) at `scale`.
  void load_texture(const std::string& path, skin_type type, skin_state state, std::int32_t scale);
  // Stores the texture; a null texture or one without a GL texture is
  // ignored. A taken slot is reported and replaced.
  void set_texture(std::unique_ptr<gl::texture_ui> texture, skin_type type, skin_state state, std::int32_t index);
  // (found, texture): (true, null) for the types drawn without a picture
  // (4, 5, 46, 54, 68, 137); a hover or selected state without its own
  // picture gives the free one; (false, null) when there is none.
  std::pair<bool, gl::texture*> get_texture(skin_type type, skin_state state, std::int32_t index = 0);
  void clear_textures();

  const std::string& get_folder() const { return folder_; }
  // Pictures are drawn at their pixel size divided by the UI scale (4 by
  // default); a new scale applies from the next load.
  std::int32_t get_ui_scale() const { return ui_scale_; }
  void set_ui_scale(std::int32_t scale) { ui_scale_ = scale < 1 ? 1 : scale; }
  std::size_t texture_count() const;

  // The process-wide list of available skins (UI thread only).
  static available_list& available_skins();

 private:
  std::string folder_;
  std::map<std::int32_t, std::map<std::int32_t, std::unique_ptr<gl::texture_ui>>> textures_;
  std::int32_t ui_scale_ = 4;
};

}  // namespace ulra::tolvi
