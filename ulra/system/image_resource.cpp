#include "ulra/system/image_resource.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "ulra/assert.h"
#include "ulra/directory_manager.h"
#include "ulra/log_stream.h"

namespace ulra::system {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t assets_directory_id = 13;
// Resources are read whole, like a resource section; anything larger is not
// one of ours.
constexpr std::uintmax_t max_resource_bytes = 256u << 20;
constexpr std::uint32_t max_side = 16384;
constexpr std::uint64_t max_pixels = 64ull << 20;

enum class decode_result { ok, not_image, no_memory };

bool size_allowed(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= max_side && height <= max_side && width * height <= max_pixels;
}

// Throws std::bad_alloc when the pixels cannot be allocated.
std::unique_ptr<bitmap> make_bitmap(std::uint32_t width, std::uint32_t height) {
  auto image = std::make_unique<bitmap>();
  image->width = static_cast<std::int32_t>(width);
  image->height = static_cast<std::int32_t>(height);
  image->stride = image->width * 4;
  image->pixels.resize(static_cast<std::size_t>(image->stride) * height);
  return image;
}

std::uint8_t premultiply(std::uint32_t colour, std::uint32_t alpha) {
  return static_cast<std::uint8_t>((colour * alpha + 127) / 255);
}

void premultiply_all(bitmap& image) {
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    std::uint8_t* p = &image.pixels[i];
    const std::uint32_t a = p[3];
    if (a == 255) continue;
    p[0] = premultiply(p[0], a);
    p[1] = premultiply(p[1], a);
    p[2] = premultiply(p[2], a);
  }
}

// ---- PNG -------------------------------------------------------------------

bool is_png(const std::uint8_t* data, std::size_t size) {
  return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

decode_result decode_png(const std::uint8_t* data, std::size_t size, std::unique_ptr<bitmap>& out) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) {
    png_image_free(&png);
    return decode_result::not_image;
  }
  // 8-bit sRGB BGRA comes out with straight alpha; it is premultiplied below.
  png.format = PNG_FORMAT_BGRA;
  if (!size_allowed(png.width, png.height)) {
    png_image_free(&png);
    return decode_result::not_image;
  }
  std::unique_ptr<bitmap> image;
  try {
    image = make_bitmap(png.width, png.height);
  } catch (const std::bad_alloc&) {
    png_image_free(&png);
    return decode_result::no_memory;
  }
  const int ok = png_image_finish_read(&png, nullptr, image->pixels.data(), image->stride, nullptr);
  png_image_free(&png);
  if (!ok) return decode_result::not_image;
  premultiply_all(*image);
  out = std::move(image);
  return decode_result::ok;
}

// ---- JPEG ------------------------------------------------------------------

bool is_jpeg(const std::uint8_t* data, std::size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

struct jpeg_error_state {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<jpeg_error_state*>(info->err)->jump, 1);
}

// Warnings (such as data ending early) are not printed; the image stands.
void jpeg_quiet(j_common_ptr) {}

// Fills `image`, which the caller owns, so that no object with a destructor
// lives in this frame across the long jump.
decode_result decode_jpeg_into(const std::uint8_t* data, std::size_t size, std::unique_ptr<bitmap>& image) {
  jpeg_decompress_struct info;
  jpeg_error_state error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.output_message = jpeg_quiet;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return decode_result::not_image;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // Checked before decompression starts: a progressive image buffers all of
  // its coefficients at that point.
  if (!size_allowed(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return decode_result::not_image;
  }
  // Adobe writes CMYK inverted, as nearly every CMYK JPEG is.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  if (!size_allowed(info.output_width, info.output_height) || info.output_components != 4) {
    jpeg_destroy_decompress(&info);
    return decode_result::not_image;
  }
  try {
    image = make_bitmap(info.output_width, info.output_height);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&info);
    return decode_result::no_memory;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->row(static_cast<std::int32_t>(info.output_scanline));
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
  }
  if (cmyk) {
    const bool inverted = info.saw_Adobe_marker;
    for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
      std::uint8_t* p = &image->pixels[i];
      std::uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
      if (!inverted) {
        c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      }
      p[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
      p[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
      p[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
      p[3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return decode_result::ok;
}

decode_result decode_jpeg(const std::uint8_t* data, std::size_t size, std::unique_ptr<bitmap>& out) {
  std::unique_ptr<bitmap> image;
  const decode_result result = decode_jpeg_into(data, size, image);
  if (result == decode_result::ok) out = std::move(image);
  return result;
}

// ---- BMP -------------------------------------------------------------------

bool is_bmp(const std::uint8_t* data, std::size_t size) {
  return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

std::uint32_t read_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t read_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// A channel mask of a 32-bit bitfield image: it must cover one whole byte.
std::optional<int> byte_shift(std::uint32_t mask) {
  for (int shift = 0; shift <= 24; shift += 8)
    if (mask == 0xFFu << shift) return shift;
  return std::nullopt;
}

// Uncompressed 8-, 24- and 32-bit bitmaps, bottom-up or top-down. As with
// the system's own bitmap loader, the fourth byte of a plain 32-bit bitmap
// is padding (the picture is opaque); a bitfield bitmap with an alpha mask
// keeps its alpha.
decode_result decode_bmp(const std::uint8_t* data, std::size_t size, std::unique_ptr<bitmap>& out) {
  constexpr std::size_t file_header = 14;
  if (!is_bmp(data, size) || size < file_header + 40) return decode_result::not_image;
  const std::uint32_t pixel_offset = read_u32(data + 10);
  const std::uint8_t* info = data + file_header;
  const std::uint32_t info_size = read_u32(info);
  if (info_size < 40 || info_size > size - file_header) return decode_result::not_image;
  const std::int32_t width = static_cast<std::int32_t>(read_u32(info + 4));
  const std::int32_t signed_height = static_cast<std::int32_t>(read_u32(info + 8));
  const std::uint16_t planes = read_u16(info + 12);
  const std::uint16_t bits = read_u16(info + 14);
  const std::uint32_t compression = read_u32(info + 16);
  std::uint32_t colours_used = read_u32(info + 32);
  const bool top_down = signed_height < 0;
  const std::int64_t height = top_down ? -static_cast<std::int64_t>(signed_height) : signed_height;
  if (planes != 1 || width <= 0 || !size_allowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
    return decode_result::not_image;

  constexpr std::uint32_t bi_rgb = 0, bi_bitfields = 3;
  int shifts[4] = {16, 8, 0, -1};  // red, green, blue, alpha (-1: opaque)
  const std::uint8_t* palette = nullptr;
  if (bits == 32 && compression == bi_bitfields) {
    // Masks follow a 40-byte header, or lie inside a larger one.
    const std::size_t masks = file_header + 40;
    const bool has_alpha_mask = info_size >= 56;
    if (size < masks + (has_alpha_mask ? 16 : 12)) return decode_result::not_image;
    for (int c = 0; c < 3; ++c) {
      auto shift = byte_shift(read_u32(data + masks + 4 * c));
      if (!shift) return decode_result::not_image;
      shifts[c] = *shift;
    }
    if (has_alpha_mask && read_u32(data + masks + 12) != 0) {
      auto shift = byte_shift(read_u32(data + masks + 12));
      if (!shift) return decode_result::not_image;
      shifts[3] = *shift;
    }
  } else if (compression != bi_rgb || (bits != 8 && bits != 24 && bits != 32)) {
    return decode_result::not_image;
  }
  if (bits == 8) {
    if (colours_used == 0 || colours_used > 256) colours_used = 256;
    const std::size_t palette_at = file_header + info_size;
    if (palette_at + 4u * colours_used > size) return decode_result::not_image;
    palette = data + palette_at;
  }

  const std::uint64_t row_bytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  if (pixel_offset > size || row_bytes * static_cast<std::uint64_t>(height) > size - pixel_offset)
    return decode_result::not_image;

  std::unique_ptr<bitmap> image;
  try {
    image = make_bitmap(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  } catch (const std::bad_alloc&) {
    return decode_result::no_memory;
  }
  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint8_t* src = data + pixel_offset + row_bytes * static_cast<std::uint64_t>(y);
    std::uint8_t* dst = image->row(static_cast<std::int32_t>(top_down ? y : height - 1 - y));
    for (std::int32_t x = 0; x < width; ++x, dst += 4) {
      if (bits == 8) {
        const std::uint8_t index = src[x];
        if (index >= colours_used) {
          dst[0] = dst[1] = dst[2] = 0;  // out of the palette: black, as the system draws it
        } else {
          std::memcpy(dst, palette + 4u * index, 3);
        }
        dst[3] = 255;
      } else if (bits == 24) {
        std::memcpy(dst, src + 3 * x, 3);
        dst[3] = 255;
      } else {
        const std::uint32_t v = read_u32(src + 4 * x);
        dst[2] = static_cast<std::uint8_t>(v >> shifts[0]);
        dst[1] = static_cast<std::uint8_t>(v >> shifts[1]);
        dst[0] = static_cast<std::uint8_t>(v >> shifts[2]);
        dst[3] = shifts[3] < 0 ? 255 : static_cast<std::uint8_t>(v >> shifts[3]);
      }
    }
  }
  premultiply_all(*image);
  out = std::move(image);
  return decode_result::ok;
}

decode_result decode_any(const std::uint8_t* data, std::size_t size, std::unique_ptr<bitmap>& out) {
  if (data == nullptr) return decode_result::not_image;
  if (is_png(data, size)) return decode_png(data, size, out);
  if (is_jpeg(data, size)) return decode_jpeg(data, size, out);
  if (is_bmp(data, size)) return decode_bmp(data, size, out);
  return decode_result::not_image;
}

// ---- Finding and reading resource files -------------------------------------

bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::optional<fs::path> find_resource_file(const std::string& folder, const std::string& name, resource_type type) {
  std::vector<std::string> candidates{name};
  if (type == resource_type_bitmap) {
    candidates.push_back(name + ".bmp");
  } else {
    for (const char* extension : {".png", ".jpg", ".jpeg", ".bmp"}) candidates.push_back(name + extension);
  }
  std::vector<std::string> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path().filename().string());
  }
  for (const std::string& candidate : candidates) {
    if (std::find(files.begin(), files.end(), candidate) != files.end()) return fs::path(folder) / candidate;
    for (const std::string& file : files)
      if (same_ignoring_case(file, candidate)) return fs::path(folder) / file;
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> read_resource_file(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size > max_resource_bytes) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (file.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace

std::string program_resource_folder() {
  const std::string& assets = directory_manager::instance()->get_path(assets_directory_id);
  if (assets.empty()) return {};
  return (fs::path(assets) / "resources" / "").string();
}

std::unique_ptr<bitmap> decode_image(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<bitmap> image;
  decode_any(data, size, image);
  return image;
}

std::unique_ptr<bitmap> load_image_resource(const std::string& module_folder, const resource_name& name,
                                            resource_type type) {
  if (!plain_name(name.text())) {
    ulra::log_error << "load_image_resource : refused resource name '" << name.text()
                    << "' (a resource is named by a plain file name).";
    return nullptr;
  }
  const std::string folder = module_folder.empty() ? program_resource_folder() : module_folder;
  const std::optional<fs::path> path = folder.empty() ? std::nullopt : find_resource_file(folder, name.text(), type);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (path) bytes = read_resource_file(*path);

  std::unique_ptr<bitmap> image;
  if (type == resource_type_bitmap) {
    // A missing bitmap resource still reaches the conversion, which then
    // finds no picture and reports it.
    if (bytes && decode_bmp(bytes->data(), bytes->size(), image) == decode_result::no_memory) {
      ULRA_ASSERT_MSG(false, "Failed to retrieve image resource using GDI+.");
      return nullptr;
    }
  } else {
    if (!bytes) return nullptr;
    decode_any(bytes->data(), bytes->size(), image);
  }
  ULRA_ASSERT_MSG(image, "Failed to convert image resource using GDI+.");
  return image;
}

}  // namespace ulra::system
