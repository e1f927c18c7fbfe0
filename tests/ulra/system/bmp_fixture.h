#pragma once
// Writing small BMP resources for the system tests.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ulra::system {

// A 24-bit BMP of one colour, as the program's resources may hold.
inline void write_bmp(const std::string& path, int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int row = (width * 3 + 3) & ~3;
  const std::uint32_t data = static_cast<std::uint32_t>(row * height);
  std::vector<std::uint8_t> file(54 + data, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  put32(34, data);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &file[54 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3];
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace ulra::system
