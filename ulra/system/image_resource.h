#pragma once
// Images shipped with the program (the splash background and its image
// items), loaded into a `bitmap` with premultiplied per-pixel alpha.
//
// A resource is a file in a module's resource folder, named after the
// resource. The program's own folder is the "resources" folder of the assets
// folder (directory id 13); a plug-in module passes its own folder.
//
//   auto picture = ulra::system::load_image_resource("", "SPLASH", ulra::system::resource_type_raw_data);
//   if (!picture) ...  // missing or not an image; already reported where that matters
//
// Both functions may run on any thread; they share no state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "ulra/system/bitmap.h"

namespace ulra::system {

// Resource kinds, numbered as the program's resource scripts number them.
using resource_type = std::uint32_t;
// An uncompressed device-independent bitmap: a ".bmp" file.
inline constexpr resource_type resource_type_bitmap = 2;
// Encoded image bytes (PNG, JPEG or BMP): a ".png", ".jpg", ".jpeg" or ".bmp"
// file. Every type other than `resource_type_bitmap` is read this way.
inline constexpr resource_type resource_type_raw_data = 10;

// A resource is named by a text or by a numeric id; an id names the file
// with its decimal number ("101.png" for id 101).
class resource_name {
 public:
  resource_name(const char* name) : text_(name ? name : "") {}
  resource_name(std::string name) : text_(std::move(name)) {}
  static resource_name from_id(std::uint16_t id) { return resource_name(std::to_string(id)); }

  // The file name stem. Only a plain name (no separator, not "." or "..")
  // is ever looked up.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The program's resource folder: the assets folder (directory id 13)
// followed by "resources/"; empty while the assets folder is unknown.
std::string program_resource_folder();

// Loads resource `name` of `type` from `module_folder` (empty: the program's
// resource folder). The file is found by its exact name, then by its name
// with the type's extensions, each exact first and then ignoring case.
//
// Returns null on every failure. A missing raw-data resource is not
// reported. Bytes that do not decode report "Failed to convert image resource
// using GDI+." (condition "image") through the assertion helper; on the bitmap
// path a missing file reports the same, and a picture that cannot be
// allocated reports "Failed to retrieve image resource using GDI+.". A name
// that is not a plain file name is refused with an ERROR record.
std::unique_ptr<bitmap> load_image_resource(const std::string& module_folder, const resource_name& name,
                                            resource_type type);

// Decodes PNG, JPEG or BMP bytes. Transparent pixels come out over opaque
// black, which is what premultiplying does; the alpha byte is kept. Returns
// null when the bytes are not a complete image of those formats or declare
// a picture larger than 16384 pixels a side or 64 Mi pixels in all. A JPEG
// whose data ends early decodes with its missing rows grey, as viewers show
// it. Never reports.
std::unique_ptr<bitmap> decode_image(const std::uint8_t* data, std::size_t size);

}  // namespace ulra::system

// The name the splash screen was written against.
namespace ulra::win32 {
using ulra::system::load_image_resource;
}  // namespace ulra::win32
