// Feeds arbitrary bytes to the readers of the video stream's texts: stream
// lists, requests and mouse messages. Nothing may crash or read past the
// input; everything accepted must respect the limits and survive its own
// round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ulra/socket/video_stream_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ulra::socket;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const auto list = parse_video_stream_list(input)) {
    if (list->size() > video_stream_max_list_entries) std::abort();
    for (const auto& e : *list)
      if (e.name.empty() || e.name.size() > video_stream_max_name) std::abort();
    const auto again = parse_video_stream_list(build_video_stream_list(*list));
    if (!again || again->size() != list->size()) std::abort();
  }
  if (const auto r = parse_video_stream_request(input)) {
    if (r->name.empty() || r->name.size() > video_stream_max_name) std::abort();
    if (r->width > video_stream_max_request_side || r->height > video_stream_max_request_side) std::abort();
    const auto again = parse_video_stream_request(video_stream_key_text(r->name, r->width, r->height));
    if (!again || again->name != r->name) std::abort();
  }
  if (const auto m = parse_video_stream_mouse_message(input)) {
    if (m->name.empty() || m->name.size() > video_stream_max_name) std::abort();
    const auto again = parse_video_stream_mouse_message(build_video_stream_mouse_message(m->name, m->event));
    if (!again || again->name != m->name || again->event.b1 != m->event.b1) std::abort();
  }
  return 0;
}
