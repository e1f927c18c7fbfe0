#include "ulra/system/media_extension.h"

#include <map>
#include <string>

#include "ulra/string_utils.h"

namespace ulra::media {

std::int32_t extension_class(std::string_view extension) {
  static const std::map<std::string, std::int32_t, std::less<>> table = {
      {".vci", 1},  {".mov", 3},   {".avi", 4},  {".mp4", 5},   {".m4v", 6},  {".mpg", 7},    {".m2v", 8},
      {".mkv", 9},  {".wmv", 10},  {".ts", 11},  {".exr", 13},  {".jpg", 14}, {".jpeg", 14},  {".png", 15},
      {".tga", 16}, {".tif", 17},  {".tiff", 17}, {".seq", 19}, {".mp3", 22}, {".m4a", 23},   {".aiff", 24},
      {".aif", 24}, {".wav", 25},  {".obj", 27}, {".fbx", 28},  {".xsi", 29}, {".idx", 30},   {".3ds", 31},
      {".xml", 32}, {".dxf", 33},  {".blend", 34}, {".apk", 36}, {".edl", 38}, {".dfxdll", 40}, {".cube", 41},
  };
  const auto found = table.find(string_utils::to_lower(extension));
  return found == table.end() ? -1 : found->second;
}

}  // namespace ulra::media
