#include "ulra/gl/freetype_glyphs_impl.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace ulra::gl::freetype {
namespace {

std::mutex& library_mutex() {
  static auto* m = new std::mutex();
  return *m;
}

// Created on first use and kept for the process (faces are opened and
// closed per call).
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

std::string normalised(const std::string& name) {
  std::string out;
  for (unsigned char c : name)
    if (c != ' ' && c != '-' && c != '_') out.push_back(static_cast<char>(std::tolower(c)));
  return out;
}

// Every font file under the system folders, by normalised stem; listed once.
const std::vector<std::pair<std::string, std::string>>& font_files() {
  static const auto files = [] {
    std::vector<std::pair<std::string, std::string>> list;
    std::vector<std::filesystem::path> roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME")) {
      roots.emplace_back(std::filesystem::path(home) / ".local/share/fonts");
      roots.emplace_back(std::filesystem::path(home) / ".fonts");
    }
    for (const auto& root : roots) {
      std::error_code ec;
      std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied,
                                                       ec);
      for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".pfb")
          list.emplace_back(normalised(it->path().stem().string()), it->path().string());
      }
    }
    std::sort(list.begin(), list.end());
    return list;
  }();
  return files;
}

}  // namespace

std::string find_font_file(const std::string& face_name, std::int32_t weight) {
  if (face_name.empty()) return {};
  if (face_name.find('/') != std::string::npos) {
    std::error_code ec;
    return std::filesystem::is_regular_file(face_name, ec) ? face_name : std::string();
  }
  const std::string plain = normalised(face_name);
  std::vector<std::string> wanted;
  if (weight >= 600) wanted.push_back(plain + "bold");
  wanted.push_back(plain);
  for (const auto& w : wanted)
    for (const auto& [stem, path] : font_files())
      if (stem == w) return path;
  return {};
}

bool rasterise(const std::string& face_name, std::int32_t height, std::int32_t weight, std::int32_t first,
               std::int32_t count, std::vector<glyph>& glyphs, face_metrics& face, std::string& error) {
  if (height <= 0) {
    error = "the font height " + std::to_string(height) + " of '" + face_name + "' is not positive";
    return false;
  }
  const std::string file = find_font_file(face_name, weight);
  if (file.empty()) {
    error = "no font file found for '" + face_name + "'";
    return false;
  }
  std::lock_guard lock(library_mutex());
  if (!library()) {
    error = "FreeType could not be initialised";
    return false;
  }
  FT_Face ft_face = nullptr;
  if (FT_New_Face(library(), file.c_str(), 0, &ft_face) != 0) {
    error = "FreeType cannot read the font file " + file;
    return false;
  }
  bool ok = FT_Set_Pixel_Sizes(ft_face, 0, static_cast<FT_UInt>(height)) == 0;
  if (!ok) error = "FreeType cannot size " + file + " to " + std::to_string(height) + " pixels";
  if (ok) {
    face.ascender = static_cast<std::int32_t>((ft_face->size->metrics.ascender + 63) >> 6);
    face.descender = static_cast<std::int32_t>((-ft_face->size->metrics.descender + 63) >> 6);
    glyphs.assign(static_cast<std::size_t>(std::max(count, 0)), glyph{});
    for (std::int32_t i = 0; i < count; ++i) {
      glyph& g = glyphs[static_cast<std::size_t>(i)];
      // A character the face cannot render keeps empty metrics: it draws
      // nothing and advances by nothing.
      if (FT_Load_Char(ft_face, static_cast<FT_ULong>(first + i), FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot slot = ft_face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      g.metrics.black_box_x = bitmap.width;
      g.metrics.black_box_y = bitmap.rows;
      g.metrics.origin_x = slot->bitmap_left;
      g.metrics.origin_y = slot->bitmap_top;
      g.metrics.cell_inc_x = static_cast<std::int16_t>(slot->advance.x >> 6);
      g.metrics.cell_inc_y = static_cast<std::int16_t>(slot->advance.y >> 6);
      g.coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::copy(src, src + bitmap.width, g.coverage.begin() + static_cast<std::ptrdiff_t>(row * bitmap.width));
      }
    }
  }
  FT_Done_Face(ft_face);
  return ok;
}

}  // namespace ulra::gl::freetype
