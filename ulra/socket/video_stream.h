#pragma once
// The state of one named video stream, the same type on both ends: the
// server keeps one per stream it publishes, a client one per stream it has
// heard of. It holds the current picture with its time stamps and counters,
// the sizes recently asked for, the stream's region on the server's screen
// and, on the viewer's side, the reassembly of the picture being received.
//
// No lock of its own: the owners keep records by value in maps ordered by
// name and touch them only under their own mutex. Records move, never copy.
// Times are on the process's millisecond clock (ulra::timing::get_time_ms).

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "ulra/math/quad.h"
#include "ulra/noncopyable.h"
#include "ulra/socket/video_stream_message.h"

namespace ulra::socket {

class video_stream {
 public:
  static constexpr std::size_t max_requests = 30;

  explicit video_stream(std::string name);
  video_stream(video_stream&&) noexcept = default;
  video_stream& operator=(video_stream&&) noexcept = default;
  video_stream(const video_stream&) = delete;
  video_stream& operator=(const video_stream&) = delete;

  // Stores a new current picture of width x height RGB bytes. The picture
  // time moves even when nothing is stored (null bytes, bad size), so an
  // owner comparing times sees a new picture.
  void set_pic_data(std::int32_t width, std::int32_t height, const std::uint8_t* bytes);
  // Records a request: a size > 0 replaces the last one; a pair with both
  // sizes > 0 joins the last 30; the request time moves in any case.
  void request(std::int32_t width, std::int32_t height);
  // The region corners (x, y), (x, y + h), (x + w, y + h), (x + w, y).
  void set_region(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  // The current picture for a viewer: resized (nearest) to the largest
  // requested size when that is smaller than `out` in both directions,
  // otherwise copied whole. No picture: logged, `out` unchanged.
  void copy_picture(rgb_picture& out) const;
  // One mouse message per queued event, in order; empties the queue.
  std::vector<std::string> take_mouse_messages();
  void queue_mouse_event(const video_stream_mouse_event& event);
  std::string key_text() const { return video_stream_key_text(name_, width_, height_); }
  // The largest width and, separately, height of the recorded requests.
  std::pair<std::int32_t, std::int32_t> max_requested_size() const;

  // Client side: takes one frame packet's payload. A frame number other than
  // the one being filled starts the frame over; a size other than the
  // carrier's reallocates it zero-filled. Answers true when the packet
  // completed the carrier, i.e. every packet of the frame has arrived (each
  // packet counts once, whatever order and repeats they come in).
  bool add_packet(const video_stream_packet_header& header, const std::uint8_t* payload, std::size_t size);

  std::deque<std::pair<std::int32_t, std::int32_t>> requests_;
  std::vector<video_stream_mouse_event> mouse_events_;
  ulra::math::quad quad_;
  std::string name_;
  std::string server_address_;
  rgb_picture carrier_;
  rgb_picture picture_;
  std::int64_t picture_time_ = 0;
  std::int64_t sent_time_ = 0;
  std::int64_t request_sent_time_ = 0;
  std::int64_t request_time_ = 0;
  std::int64_t last_seen_ = 0;
  std::int32_t id_ = -1;
  std::int32_t frame_ = -1;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t received_ = 0;

 private:
  // Which packets of the carrier being filled have arrived.
  std::vector<bool> arrived_;
  std::size_t arrived_count_ = 0;
};

}  // namespace ulra::socket
