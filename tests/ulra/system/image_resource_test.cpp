#include "ulra/system/image_resource.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/temp_folder.h"
#include "ulra/directory_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace ulra::system;
using bytes = std::vector<std::uint8_t>;

const std::string convert_report = "image | Failed to convert image resource using GDI+.";

// ---- Fixture writers ----------------------------------------------------------

// `rgba` holds width * height straight-alpha pixels, top row first.
bytes png_bytes(int width, int height, const bytes& rgba) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_get_memory_size(png, size, 0, rgba.data(), 0, nullptr));
  bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

// `pixels` holds width * height samples of `components` (1: grey, 3: RGB).
bytes jpeg_bytes(int width, int height, int components, const bytes& pixels) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(pixels.data()) + info.next_scanline * width * components;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

void put_u32(bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bitmap file: 40-byte header (plus 16 mask bytes for bitfields, or a
// palette), then `rows` as stored (already padded).
bytes bmp_bytes(int width, int height, int bits, std::uint32_t compression, const bytes& extra, const bytes& rows) {
  bytes b(14 + 40);
  b[0] = 'B';
  b[1] = 'M';
  put_u32(b, 10, static_cast<std::uint32_t>(14 + 40 + extra.size()));
  put_u32(b, 14, 40);
  put_u32(b, 18, static_cast<std::uint32_t>(width));
  put_u32(b, 22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<std::uint8_t>(bits);
  put_u32(b, 30, compression);
  b.insert(b.end(), extra.begin(), extra.end());
  b.insert(b.end(), rows.begin(), rows.end());
  put_u32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

// A PNG whose header claims `width` x `height`, with valid checksums.
bytes png_claiming(std::uint32_t width, std::uint32_t height) {
  bytes b = png_bytes(1, 1, {1, 2, 3, 4});
  // IHDR data starts at 16 (signature 8, length 4, type 4).
  for (int i = 0; i < 4; ++i) {
    b[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    b[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17));
  for (int i = 0; i < 4; ++i) b[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return b;
}

std::vector<int> pixels_of(const bitmap& image) {
  std::vector<int> out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width * 4; ++x) out.push_back(image.row(y)[x]);
  return out;
}

class image_resource : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(folder_ / "res"); }

  std::string res() const { return (folder_ / "res").string(); }
  void write(const fs::path& path, const bytes& content) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }
  void write_res(const std::string& name, const bytes& content) const { write(folder_ / "res" / name, content); }

  ulra::test::temp_folder temp_{"kaveli_image_resource_"};
  const fs::path folder_ = temp_.path();
};

// ---- Decoding -------------------------------------------------------------------

TEST_F(image_resource, png_is_found_by_name_and_premultiplied_over_black) {
  // Opaque red, half-transparent green, fully transparent blue, quarter white.
  write_res("Splash.PNG", png_bytes(2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 64}));
  ulra::test::report_capture capture;
  auto image = load_image_resource(res(), "splash", resource_type_raw_data);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->stride, 8);
  EXPECT_EQ(pixels_of(*image), (std::vector<int>{0, 0, 255, 255, 0, 128, 0, 128, 0, 0, 0, 0, 64, 64, 64, 64}));
  EXPECT_TRUE(capture.summaries().empty());
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(image_resource, jpeg_colour_and_grey_decode_opaque) {
  struct jpeg_case {
    const char* name;
    int components;
    std::vector<int> expected_bgra;
  };
  const jpeg_case cases[] = {
      {"colour", 3, {50, 100, 200, 255}},
      {"grey", 1, {90, 90, 90, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bytes samples;
    for (int i = 0; i < 8 * 8; ++i) {
      if (c.components == 3)
        samples.insert(samples.end(), {200, 100, 50});
      else
        samples.push_back(90);
    }
    write_res(std::string(c.name) + ".jpg", jpeg_bytes(8, 8, c.components, samples));
    auto image = load_image_resource(res(), c.name, resource_type_raw_data);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 8);
    ASSERT_EQ(image->height, 8);
    for (int y = 0; y < 8; y += 7)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(image->row(y)[4 * y + k], c.expected_bgra[k], 3) << "row " << y;
  }
}

TEST_F(image_resource, bitmap_files_decode_in_every_supported_layout) {
  struct bmp_case {
    const char* name;
    bytes file;
    std::vector<int> expected;  // 2 x 2 BGRA, top row first
  };
  const std::vector<int> colours{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
  const bmp_case cases[] = {
      // Bottom-up rows of 6 bytes padded to 8: the bottom row comes first.
      {"24-bit bottom-up", bmp_bytes(2, 2, 24, 0, {}, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}),
       colours},
      // A plain 32-bit bitmap's fourth byte is padding: opaque.
      {"32-bit top-down", bmp_bytes(2, -2, 32, 0, {}, {0, 0, 255, 0, 0, 255, 0, 7, 255, 0, 0, 9, 255, 255, 255, 0}),
       colours},
      // Bitfields with an alpha mask keep alpha (and are premultiplied).
      {"32-bit bitfields",
       [] {
         bytes masks(16);
         put_u32(masks, 0, 0x00FF0000);
         put_u32(masks, 4, 0x0000FF00);
         put_u32(masks, 8, 0x000000FF);
         put_u32(masks, 12, 0xFF000000);
         bytes b = bmp_bytes(2, -1, 32, 3, masks, {0, 0, 255, 255, 0, 255, 0, 128});
         put_u32(b, 14, 56);  // a header that holds the alpha mask
         return b;
       }(),
       {0, 0, 255, 255, 0, 128, 0, 128}},
      // Palette entries are blue, green, red, reserved.
      {"8-bit palette",
       [] {
         bytes palette{0, 0, 255, 0, 0, 255, 0, 0};
         bytes b = bmp_bytes(2, -1, 8, 0, palette, {1, 0, 0, 0});
         put_u32(b, 46, 2);  // colours used
         return b;
       }(),
       {0, 255, 0, 255, 0, 0, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_res("picture.bmp", c.file);
    ulra::test::report_capture capture;
    auto image = load_image_resource(res(), "PICTURE", resource_type_bitmap);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixels_of(*image), c.expected);
    EXPECT_TRUE(capture.summaries().empty());
  }
}

TEST_F(image_resource, numeric_ids_and_the_program_folder) {
  const bytes png = png_bytes(1, 1, {10, 20, 30, 255});
  write_res("101.png", png);
  EXPECT_TRUE(load_image_resource(res(), resource_name::from_id(101), resource_type_raw_data));

  // The program's resources live in the assets folder's "resources".
  auto* directories = ulra::directory_manager::instance();
  const std::string previous = directories->get_path(13);
  directories->set_path(13, (folder_ / "assets").string() + "/");
  fs::create_directories(folder_ / "assets" / "resources");
  write(folder_ / "assets" / "resources" / "logo.png", png);
  EXPECT_EQ(program_resource_folder(), (folder_ / "assets" / "resources").string() + "/");
  auto image = load_image_resource("", "logo", resource_type_raw_data);
  directories->set_path(13, previous);
  ASSERT_TRUE(image);
  EXPECT_EQ(pixels_of(*image), (std::vector<int>{30, 20, 10, 255}));
}

// ---- Failures and their reports ------------------------------------------------------

TEST_F(image_resource, failures_give_null_with_exactly_the_documented_reports) {
  const bytes png = png_bytes(4, 4, bytes(64, 200));
  struct failure_case {
    const char* name;
    std::string file;  // empty: no file
    bytes content;
    resource_type type;
    std::vector<std::string> asserts;
  };
  const failure_case cases[] = {
      {"missing raw data", "", {}, resource_type_raw_data, {}},
      {"not an image", "notes.png", {'h', 'e', 'l', 'l', 'o'}, resource_type_raw_data, {convert_report}},
      {"empty file", "notes.png", {}, resource_type_raw_data, {convert_report}},
      {"truncated png",
       "notes.png",
       bytes(png.begin(), png.begin() + png.size() / 2),
       resource_type_raw_data,
       {convert_report}},
      {"png too large", "notes.png", png_claiming(20000, 20000), resource_type_raw_data, {convert_report}},
      {"bmp rows past the end",
       "notes.bmp",
       bmp_bytes(64, 64, 24, 0, {}, bytes(100)),
       resource_type_raw_data,
       {convert_report}},
      // A bitmap resource that is missing or not a bitmap fails at conversion.
      {"missing bitmap", "", {}, resource_type_bitmap, {convert_report}},
      {"png as bitmap", "notes.bmp", png, resource_type_bitmap, {convert_report}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_ / "res");
    fs::create_directories(folder_ / "res");
    if (!c.file.empty()) write_res(c.file, c.content);
    ulra::test::report_capture capture;
    EXPECT_FALSE(load_image_resource(res(), "notes", c.type));
    EXPECT_EQ(capture.summaries(), c.asserts);
  }
}

TEST_F(image_resource, names_are_confined_to_the_resource_folder) {
  const bytes png = png_bytes(1, 1, {1, 2, 3, 255});
  write(folder_ / "outside.png", png);
  fs::create_directories(folder_ / "res" / "sub");
  write(folder_ / "res" / "sub" / "inner.png", png);
  for (const std::string& name :
       std::vector<std::string>{"../outside", "../outside.png", "..", ".", "", "sub/inner", "sub\\inner",
                                (folder_ / "outside.png").string(), std::string("outside\0.png", 12)}) {
    SCOPED_TRACE(name);
    ulra::test::report_capture capture;
    EXPECT_FALSE(load_image_resource(res(), name, resource_type_raw_data));
    EXPECT_EQ(capture.count("load_image_resource : refused resource name"), 1);
    EXPECT_TRUE(capture.summaries().empty());
  }
}

TEST(image_decoding, every_truncation_of_a_valid_file_is_handled) {
  bytes rgb;
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i), 40, 200});
  bytes rgba;
  for (int i = 0; i < 16 * 16; ++i) rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i), 40, 200, 100});
  const bytes files[] = {png_bytes(16, 16, rgba), jpeg_bytes(16, 16, 3, rgb),
                         bmp_bytes(16, 16, 24, 0, {}, bytes(16 * 48, 7))};
  for (const bytes& file : files) {
    ASSERT_TRUE(decode_image(file.data(), file.size()));
    for (std::size_t length = 0; length < file.size(); ++length) {
      // Copied so that the sanitizer sees a read past the given length.
      const bytes part(file.begin(), file.begin() + length);
      auto image = decode_image(part.data(), part.size());
      if (image) {
        EXPECT_EQ(image->width, 16);
        EXPECT_EQ(image->pixels.size(), 16u * 16 * 4);
      }
    }
  }
  EXPECT_FALSE(decode_image(nullptr, 0));
}

}  // namespace
