#include "ulra/system/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "ulra/system/safe_save.h"

namespace ulra::system {

namespace {

// A PNG of the largest allowed picture compresses far below this; a bigger
// file is refused before it is read.
constexpr std::uint64_t max_file_bytes = 512ull * 1024 * 1024;

status_t fail(const std::string& path, const std::string& why) { return {1, "PNG file \"" + path + "\": " + why}; }

// Reads a regular file whole, refusing anything else (a FIFO would block) and
// files over the limit.
status_t read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(path, std::strerror(errno));
  struct stat st {};
  status_t result{0, ""};
  if (::fstat(fd, &st) != 0) {
    result = fail(path, std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    result = fail(path, "not a regular file");
  } else if (static_cast<std::uint64_t>(st.st_size) > max_file_bytes) {
    result = fail(path, "file too large");
  } else {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // A file that shrank while it was read is decoded as far as it goes.
    bytes.resize(done);
  }
  ::close(fd);
  return result;
}

template <int Channels>
status_t save(const std::string& path, const picture<std::uint8_t, Channels>& image, bool bottom_row_first) {
  if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) return fail(path, "empty picture");
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width());
  png.height = static_cast<png_uint_32>(image.height());
  png.format = Channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // A negative stride makes libpng start from the last row in memory.
  const png_int_32 stride = (bottom_row_first ? -1 : 1) * image.line_size();
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.data(), stride, nullptr)) {
    png_image_free(&png);
    return fail(path, "cannot be encoded");
  }
  std::vector<std::uint8_t> encoded(size);
  const int ok = png_image_write_to_memory(&png, encoded.data(), &size, 0, image.data(), stride, nullptr);
  png_image_free(&png);
  if (!ok) return fail(path, "cannot be encoded");
  return save_file_safely(path, [&](std::ostream& os) {
    os.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(size));
  });
}

}  // namespace

status_t load_png(const std::string& path, picture<std::uint8_t, 4>& out, std::uint64_t max_pixels) {
  out = picture<std::uint8_t, 4>();
  std::vector<std::uint8_t> bytes;
  status_t read = read_file(path, bytes);
  if (!read.ok()) return read;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return fail(path, "not a PNG file");
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    png_image_free(&png);
    return fail(path, "damaged header");
  }
  png.format = PNG_FORMAT_RGBA;
  if (png.width == 0 || png.height == 0 || png.width > png_max_side || png.height > png_max_side ||
      static_cast<std::uint64_t>(png.width) * png.height > std::min(max_pixels, png_max_pixels)) {
    png_image_free(&png);
    return fail(path, "picture too large");
  }
  picture<std::uint8_t, 4> image(static_cast<std::int32_t>(png.width), static_cast<std::int32_t>(png.height));
  const int ok = png_image_finish_read(&png, nullptr, image.data(), image.line_size(), nullptr);
  png_image_free(&png);
  if (!ok) return fail(path, "damaged or truncated data");
  out = std::move(image);
  return {0, ""};
}

status_t save_png(const std::string& path, const picture<std::uint8_t, 3>& image, bool bottom_row_first) {
  return save(path, image, bottom_row_first);
}

status_t save_png(const std::string& path, const picture<std::uint8_t, 4>& image, bool bottom_row_first) {
  return save(path, image, bottom_row_first);
}

}  // namespace ulra::system
