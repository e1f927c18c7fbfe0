// Feeds arbitrary bytes, as a run of frame packets, to the stream record's
// reassembly and the JPEG decoder, as the viewer does with what arrives. The
// input is split at every packet marker; nothing may crash, read past a
// packet or allocate beyond the carrier and picture limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "ulra/socket/video_stream.h"
#include "ulra/socket/video_stream_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ulra::socket;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  video_stream stream("fuzz");
  std::size_t pos = input.find(video_stream_packet_marker);
  while (pos != std::string_view::npos) {
    std::size_t next = input.find(video_stream_packet_marker, pos + video_stream_marker_size);
    const std::string_view packet = input.substr(pos, next == std::string_view::npos ? next : next - pos);
    if (const auto h = read_video_stream_header(packet)) {
      const auto* payload = reinterpret_cast<const std::uint8_t*>(packet.data()) + video_stream_header_size;
      if (stream.add_packet(*h, payload, packet.size() - video_stream_header_size)) {
        if (stream.carrier_.height() > video_stream_max_carrier_rows) std::abort();
        rgb_picture decoded;
        if (decompress_jpg(stream.carrier_, decoded) &&
            std::int64_t{decoded.width()} * decoded.height() > video_stream_max_picture_pixels)
          std::abort();
      }
    }
    pos = next;
  }
  return 0;
}
