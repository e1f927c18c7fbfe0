#pragma once
// The wire formats of the video stream: stream lists, requests, mouse
// messages and the binary frame packets that carry a JPEG "carrier" picture
// cut into pieces. Both ends (video_stream_server, video_stream_client) build
// and read them here, so the bytes are defined once.
//
// Texts are 8-bit with no terminator; one message is one datagram (or one
// TCP message). Frame packet fields are big-endian.
//
// Everything read from the network is parsed defensively: every name, count,
// size and dimension is checked against the bytes that remain and against the
// limits below before anything is allocated; a message that fails is
// rejected (the parser answers "nothing"), never half-applied. The callers
// log rejections through a report throttle.
//
// All functions are pure and may run on any thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ulra/picture.h"

namespace ulra::socket {

using rgb_picture = ulra::picture<std::uint8_t, 3>;

// Ports and group of the stream (settable per object for tests).
inline constexpr int video_stream_frame_port = 8888;
inline constexpr int video_stream_request_port = 8890;
inline constexpr int video_stream_list_port = 8891;
inline constexpr const char* video_stream_multicast_group = "236.10.10.13";
// Ends every TCP message of the stream protocol.
inline constexpr const char* video_stream_tcp_delimiter = "</ZrcStream>";

inline constexpr const char* video_stream_packet_marker = "<sgrabber>";
inline constexpr std::size_t video_stream_marker_size = 10;
inline constexpr std::size_t video_stream_header_size = 24;
inline constexpr std::size_t video_stream_max_payload = 64976;
inline constexpr std::size_t video_stream_max_packet = video_stream_header_size + video_stream_max_payload;
inline constexpr std::int32_t video_stream_carrier_width = 1024;
inline constexpr std::int32_t video_stream_carrier_row_bytes = video_stream_carrier_width * 3;

// Limits on what a peer may make us hold.
inline constexpr std::size_t video_stream_max_name = 1024;         // bytes of a stream name
inline constexpr std::size_t video_stream_max_list_entries = 1024; // streams in one list
inline constexpr std::int32_t video_stream_max_request_side = 16384;
// A carrier holds a compressed picture; 32 MiB is far above any JPEG of the
// largest picture a request may ask for at sane quality.
inline constexpr std::int32_t video_stream_max_carrier_rows = (32 << 20) / video_stream_carrier_row_bytes;
// Decoded pictures: at most this many pixels a side and in all.
inline constexpr std::int32_t video_stream_max_picture_side = 16384;
inline constexpr std::int64_t video_stream_max_picture_pixels = 64ll << 20;

// Transport modes of the server, as peers and settings number them.
enum class video_stream_mode : std::int32_t { multicast = 0, unicast = 1, tcp = 2 };

// "<s>name</s>" [+ "<w>w</w>" when w > 0] [+ "<h>h</h>" when h > 0].
std::string video_stream_key_text(const std::string& name, std::int32_t width, std::int32_t height);

struct video_stream_list_entry {
  std::string name;
  std::int32_t id = -1;
};
// "<video_streams>" + "<s>name</s><id>id</id>"... + "</video_streams>"; the
// entries are written in the order given (the owner's name order).
std::string build_video_stream_list(const std::vector<video_stream_list_entry>& entries);
// Reads a list; nothing when the text is not a list or is hostile (a name
// that is empty, too long or holds a tag; more entries than the limit; an id
// that is not a 32-bit number).
std::optional<std::vector<video_stream_list_entry>> parse_video_stream_list(std::string_view text);

struct video_stream_request {
  std::string name;
  std::int32_t width = -1;   // -1 when missing
  std::int32_t height = -1;  // -1 when missing
};
// The name runs from after the first "<s>" to the last "</s>", width and
// height between the first "<w>"/"<h>" and the last "</w>"/"</h>". Nothing
// when the name is missing, empty, too long or holds a tag, or a size is not
// a number between 0 and the request limit.
std::optional<video_stream_request> parse_video_stream_request(std::string_view text);

struct video_stream_mouse_event {
  float x = 0.0f;
  float y = 0.0f;
  bool b1 = false;
  bool b2 = false;
};
// "<mouse> <s>name</s>mouse x y b1 b2".
std::string build_video_stream_mouse_message(const std::string& name, const video_stream_mouse_event& event);
struct video_stream_mouse_message {
  std::string name;
  video_stream_mouse_event event;
};
// Nothing unless the text holds "<mouse>", a valid name, the keyword and four
// values; x and y must be finite and within [-16, 16] of the region (a viewer
// never sends more than a little outside it), the flags "0" or "1".
std::optional<video_stream_mouse_message> parse_video_stream_mouse_message(std::string_view text);

struct video_stream_packet_header {
  std::uint16_t id = 0;        // the stream id's low 16 bits
  std::uint16_t width = 0;     // carrier width in pixels
  std::uint16_t height = 0;    // carrier rows
  std::uint32_t offset = 0;    // of the payload in the carrier, bytes
  std::int32_t frame = 0;      // picture counter
};
// Writes marker and header into `out` (at least 24 bytes).
void write_video_stream_header(const video_stream_packet_header& header, std::uint8_t* out);
// Reads the header at the start of `packet` (which starts with the marker);
// nothing when fewer than 24 bytes are there or the marker is missing.
std::optional<video_stream_packet_header> read_video_stream_header(std::string_view packet);
// Whether a header describes a carrier we accept: width 1024, 1 to the row
// limit, an offset inside the carrier at a packet boundary.
bool is_acceptable_carrier_header(const video_stream_packet_header& header);
// The 16-bit id a packet carries for a stream id.
inline std::uint16_t video_stream_wire_id(std::int32_t id) { return static_cast<std::uint16_t>(id & 0xFFFF); }

// Cuts `carrier` into packets in offset order, each assembled in `buffer`
// (at least 65,000 bytes) and handed to `send(data, length)`, which answers
// the bytes it sent (<= 0: the rest of the picture is dropped). Returns the
// number of packets that went out.
template <class Send>
int cut_video_stream_packets(const std::uint8_t* carrier, std::size_t carrier_size, std::uint16_t id,
                             std::int32_t carrier_height, std::int32_t frame, std::uint8_t* buffer, Send&& send);

// JPEG: compresses `source` (RGB, rows in stored order) at `quality` percent
// into `carrier`, a 1024-pixel-wide picture of (bytes / 3072) + 1 rows with
// the compressed bytes first and zeros after. Returns the compressed byte
// count, or -1 on a library error (`carrier` unchanged).
int compress_jpg(rgb_picture& carrier, const rgb_picture& source, int quality);
// Decodes the JPEG at the start of `carrier`'s bytes into `out` (RGB).
// False when the bytes are no JPEG or declare a picture above the limits.
bool decompress_jpg(const std::uint8_t* data, std::size_t size, rgb_picture& out);
inline bool decompress_jpg(const rgb_picture& carrier, rgb_picture& out) {
  return carrier.data() && decompress_jpg(carrier.data(), static_cast<std::size_t>(carrier.data_size()), out);
}

// Nearest-neighbour copy of `source` at width x height into `out`.
void resize_nearest(const rgb_picture& source, rgb_picture& out, std::int32_t width, std::int32_t height);

template <class Send>
int cut_video_stream_packets(const std::uint8_t* carrier, std::size_t carrier_size, std::uint16_t id,
                             std::int32_t carrier_height, std::int32_t frame, std::uint8_t* buffer, Send&& send) {
  std::size_t offset = 0;
  int packets = 0;
  while (offset < carrier_size) {
    const std::size_t n = std::min(carrier_size - offset, video_stream_max_payload);
    video_stream_packet_header h;
    h.id = id;
    h.width = static_cast<std::uint16_t>(video_stream_carrier_width);
    h.height = static_cast<std::uint16_t>(carrier_height);
    h.offset = static_cast<std::uint32_t>(offset);
    h.frame = frame;
    write_video_stream_header(h, buffer);
    std::memcpy(buffer + video_stream_header_size, carrier + offset, n);
    const int sent = send(buffer, static_cast<int>(n + video_stream_header_size));
    if (sent <= static_cast<int>(video_stream_header_size)) break;
    ++packets;
    offset += static_cast<std::size_t>(sent) - video_stream_header_size;
  }
  return packets;
}

}  // namespace ulra::socket
