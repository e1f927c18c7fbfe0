#pragma once
// The media library's table of file extensions and their media classes.
//
// It belongs to the media library, which sits above the platform layer; the
// platform's image-sequence detection needs it, so the table lives here and
// the media library uses this one.
//
// Thread safety: the table is built once, thread-safely, on first use.

#include <cstdint>
#include <string_view>

namespace ulra::media {

// The class number of an extension (dot included, compared in lower case):
// ".vci" 1, ".mov" 3 ... ".ts" 11, images 13 to 17 (".exr", ".jpg"/".jpeg",
// ".png", ".tga", ".tif"/".tiff"), ".seq" 19, audio 22 to 25, 3-D models 27
// to 34, ".apk" 36, ".edl" 38, ".dfxdll" 40, ".cube" 41; -1 when unknown.
std::int32_t extension_class(std::string_view extension);

// Classes 13 to 17.
inline bool is_image_class(std::int32_t extension_class_number) {
  return extension_class_number >= 13 && extension_class_number <= 17;
}

}  // namespace ulra::media
