#include "ulra/socket/video_stream_message.h"

#include <charconv>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <tuple>

#include <jpeglib.h>

namespace ulra::socket {
namespace {

// A name from a peer: not empty, bounded, and free of the tags that frame it
// (a name holding "</s>" or "<" would make the texts ambiguous on the way
// back).
bool is_valid_name(std::string_view name) {
  return !name.empty() && name.size() <= video_stream_max_name && name.find('<') == std::string_view::npos;
}

// A decimal 32-bit integer filling the whole text (surrounding blanks allowed).
std::optional<std::int32_t> read_int(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Text between the first `open` and the last `close` after it; nothing when
// either is missing.
std::optional<std::string_view> first_to_last(std::string_view text, std::string_view open, std::string_view close) {
  const std::size_t a = text.find(open);
  if (a == std::string_view::npos) return std::nullopt;
  const std::size_t b = text.rfind(close);
  if (b == std::string_view::npos || b < a + open.size()) return std::nullopt;
  return text.substr(a + open.size(), b - a - open.size());
}

void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
std::uint32_t get16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t get32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct jpeg_error_state {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
[[noreturn]] void jpeg_fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<jpeg_error_state*>(info->err)->jump, 1);
}
void jpeg_quiet(j_common_ptr) {}

}  // namespace

std::string video_stream_key_text(const std::string& name, std::int32_t width, std::int32_t height) {
  std::string key = "<s>" + name + "</s>";
  if (width > 0) key += "<w>" + std::to_string(width) + "</w>";
  if (height > 0) key += "<h>" + std::to_string(height) + "</h>";
  return key;
}

std::string build_video_stream_list(const std::vector<video_stream_list_entry>& entries) {
  std::string text = "<video_streams>";
  for (const auto& e : entries) text += "<s>" + e.name + "</s><id>" + std::to_string(e.id) + "</id>";
  text += "</video_streams>";
  return text;
}

std::optional<std::vector<video_stream_list_entry>> parse_video_stream_list(std::string_view text) {
  static constexpr std::string_view tag = "<video_streams>";
  const std::size_t start = text.find(tag);
  if (start == std::string_view::npos) return std::nullopt;
  std::vector<video_stream_list_entry> entries;
  std::size_t pos = start + tag.size();
  while (true) {
    const std::size_t s = text.find("<s>", pos);
    if (s == std::string_view::npos) break;
    const std::size_t name_start = s + 3;
    const std::size_t e = text.find("</s>", name_start);
    if (e == std::string_view::npos) {
      // No closing tag after this one: look for the next name.
      pos = name_start;
      continue;
    }
    if (entries.size() >= video_stream_max_list_entries) return std::nullopt;
    video_stream_list_entry entry;
    const std::string_view name = text.substr(name_start, e - name_start);
    if (!is_valid_name(name)) return std::nullopt;
    entry.name.assign(name);
    pos = e + 4;
    const std::size_t id_open = text.find("<id>", pos);
    const std::size_t next_name = text.find("<s>", pos);
    if (id_open != std::string_view::npos && (next_name == std::string_view::npos || id_open < next_name)) {
      const std::size_t id_close = text.find("</id>", id_open + 4);
      if (id_close == std::string_view::npos) return std::nullopt;
      const auto id = read_int(text.substr(id_open + 4, id_close - id_open - 4));
      if (!id) return std::nullopt;
      entry.id = *id;
      pos = id_close + 5;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<video_stream_request> parse_video_stream_request(std::string_view text) {
  const auto name = first_to_last(text, "<s>", "</s>");
  if (!name || !is_valid_name(*name)) return std::nullopt;
  video_stream_request r;
  r.name.assign(*name);
  for (auto [open, close, out] : {std::tuple{"<w>", "</w>", &r.width}, std::tuple{"<h>", "</h>", &r.height}}) {
    const auto value_text = first_to_last(text, open, close);
    if (!value_text) continue;
    const auto value = read_int(*value_text);
    if (!value || *value < 0 || *value > video_stream_max_request_side) return std::nullopt;
    *out = *value;
  }
  return r;
}

std::string build_video_stream_mouse_message(const std::string& name, const video_stream_mouse_event& event) {
  std::ostringstream text;
  text << "<mouse> <s>" << name << "</s>mouse " << event.x << ' ' << event.y << ' ' << (event.b1 ? 1 : 0) << ' '
       << (event.b2 ? 1 : 0);
  return text.str();
}

std::optional<video_stream_mouse_message> parse_video_stream_mouse_message(std::string_view text) {
  if (text.find("<mouse>") == std::string_view::npos) return std::nullopt;
  const auto name = first_to_last(text, "<s>", "</s>");
  if (!name || !is_valid_name(*name)) return std::nullopt;
  const std::size_t rest_at = text.rfind("</s>") + 4;
  const std::string_view rest = text.substr(rest_at);
  if (rest.size() > 256) return std::nullopt;
  std::istringstream values{std::string(rest)};
  std::string keyword, x, y, b1, b2;
  if (!(values >> keyword >> x >> y >> b1 >> b2)) return std::nullopt;
  video_stream_mouse_message m;
  m.name.assign(*name);
  for (auto [word, out] : {std::pair{&x, &m.event.x}, std::pair{&y, &m.event.y}}) {
    char* end = nullptr;
    const float v = std::strtof(word->c_str(), &end);
    if (end != word->c_str() + word->size() || !std::isfinite(v) || std::fabs(v) > 16.0f) return std::nullopt;
    *out = v;
  }
  for (auto [word, out] : {std::pair{&b1, &m.event.b1}, std::pair{&b2, &m.event.b2}}) {
    if (*word != "0" && *word != "1") return std::nullopt;
    *out = *word == "1";
  }
  return m;
}

void write_video_stream_header(const video_stream_packet_header& header, std::uint8_t* out) {
  std::memcpy(out, video_stream_packet_marker, video_stream_marker_size);
  put16(out + 10, header.id);
  put16(out + 12, header.width);
  put16(out + 14, header.height);
  put32(out + 16, header.offset);
  put32(out + 20, static_cast<std::uint32_t>(header.frame));
}

std::optional<video_stream_packet_header> read_video_stream_header(std::string_view packet) {
  if (packet.size() < video_stream_header_size) return std::nullopt;
  if (packet.substr(0, video_stream_marker_size) != video_stream_packet_marker) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(packet.data());
  video_stream_packet_header h;
  h.id = static_cast<std::uint16_t>(get16(p + 10));
  h.width = static_cast<std::uint16_t>(get16(p + 12));
  h.height = static_cast<std::uint16_t>(get16(p + 14));
  h.offset = get32(p + 16);
  h.frame = static_cast<std::int32_t>(get32(p + 20));
  return h;
}

bool is_acceptable_carrier_header(const video_stream_packet_header& h) {
  if (h.width != video_stream_carrier_width) return false;
  if (h.height < 1 || h.height > video_stream_max_carrier_rows) return false;
  const std::uint64_t size = std::uint64_t{h.height} * video_stream_carrier_row_bytes;
  return h.offset < size && h.offset % video_stream_max_payload == 0;
}

int compress_jpg(rgb_picture& carrier, const rgb_picture& source, int quality) {
  if (!source.data() || source.width() <= 0 || source.height() <= 0) return -1;
  jpeg_compress_struct info;
  jpeg_error_state error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.output_message = jpeg_quiet;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return -1;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(source.width());
  info.image_height = static_cast<JDIMENSION>(source.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::uint8_t* pixels = source.data();
  const std::size_t row_bytes = static_cast<std::size_t>(source.line_size());
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(pixels) + info.next_scanline * row_bytes;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  if (size > static_cast<unsigned long>(video_stream_max_carrier_rows - 1) * video_stream_carrier_row_bytes) {
    std::free(buffer);
    return -1;
  }
  const auto rows = static_cast<std::int32_t>(size / video_stream_carrier_row_bytes) + 1;
  carrier.resize(video_stream_carrier_width, rows);
  std::memcpy(carrier.data(), buffer, size);
  std::memset(carrier.data() + size, 0, static_cast<std::size_t>(carrier.data_size()) - size);
  std::free(buffer);
  return static_cast<int>(size);
}

bool decompress_jpg(const std::uint8_t* data, std::size_t size, rgb_picture& out) {
  if (!data || size < 4) return false;
  jpeg_decompress_struct info;
  jpeg_error_state error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.output_message = jpeg_quiet;
  rgb_picture decoded;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const std::int64_t w = info.image_width, h = info.image_height;
  if (w <= 0 || h <= 0 || w > video_stream_max_picture_side || h > video_stream_max_picture_side ||
      w * h > video_stream_max_picture_pixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  decoded.resize(static_cast<std::int32_t>(info.output_width), static_cast<std::int32_t>(info.output_height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = decoded.data() + static_cast<std::size_t>(info.output_scanline) * decoded.line_size();
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out = std::move(decoded);
  return true;
}

void resize_nearest(const rgb_picture& source, rgb_picture& out, std::int32_t width, std::int32_t height) {
  out.resize(width, height);
  if (!out.data() || !source.data()) return;
  for (std::int32_t i = 0; i < height; ++i) {
    const std::int64_t si = static_cast<std::int64_t>(i) * source.height() / height;
    const std::uint8_t* src_row = source.data() + si * source.line_size();
    std::uint8_t* dst = out.data() + static_cast<std::int64_t>(i) * out.line_size();
    for (std::int32_t j = 0; j < width; ++j) {
      const std::int64_t sj = static_cast<std::int64_t>(j) * source.width() / width;
      std::memcpy(dst + j * 3, src_row + sj * 3, 3);
    }
  }
}

}  // namespace ulra::socket
