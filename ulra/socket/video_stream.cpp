#include "ulra/socket/video_stream.h"

#include <algorithm>
#include <cstring>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/timing/clock.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {

video_stream::video_stream(std::string name) : name_(std::move(name)) {}

void video_stream::set_pic_data(std::int32_t width, std::int32_t height, const std::uint8_t* bytes) {
  picture_time_ = ulra::timing::get_time_ms();
  if (!ULRA_ASSERT(bytes != nullptr)) return;
  if (!ULRA_ASSERT(width >= 0 && height >= 0)) return;
  if (width != picture_.width() || height != picture_.height()) picture_ = rgb_picture(width, height);
  if (!picture_.data()) return;
  std::memcpy(picture_.data(), bytes, static_cast<std::size_t>(picture_.data_size()));
}

void video_stream::request(std::int32_t width, std::int32_t height) {
  if (width > 0) width_ = width;
  if (height > 0) height_ = height;
  if (width > 0 && height > 0) {
    requests_.emplace_back(width, height);
    if (requests_.size() > max_requests) requests_.pop_front();
  }
  request_time_ = ulra::timing::get_time_ms();
}

void video_stream::set_region(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  using v2 = ulra::math::vector<2, double>;
  quad_ = ulra::math::quad(v2{double(x), double(y)}, v2{double(x), double(y) + height},
                           v2{double(x) + width, double(y) + height}, v2{double(x) + width, double(y)});
}

std::pair<std::int32_t, std::int32_t> video_stream::max_requested_size() const {
  std::int32_t w = 0, h = 0;
  for (const auto& [rw, rh] : requests_) {
    w = std::max(w, rw);
    h = std::max(h, rh);
  }
  return {w, h};
}

void video_stream::copy_picture(rgb_picture& out) const {
  const auto [w, h] = max_requested_size();
  if (!picture_.data()) {
    // Viewers poll every frame while they wait for a first picture.
    static ulra::timing::report_throttle throttle;
    if (auto due = throttle.due()) ulra::log_info << "No Valid Pix in stream" << due.note();
    return;
  }
  if (w > 0 && h > 0 && w < out.width() && h < out.height()) {
    resize_nearest(picture_, out, w, h);
  } else {
    out = picture_;
  }
}

void video_stream::queue_mouse_event(const video_stream_mouse_event& event) {
  // A viewer that nobody drains must not grow without bound.
  if (mouse_events_.size() < 1000) mouse_events_.push_back(event);
}

std::vector<std::string> video_stream::take_mouse_messages() {
  std::vector<std::string> texts;
  texts.reserve(mouse_events_.size());
  for (const auto& e : mouse_events_) texts.push_back(build_video_stream_mouse_message(name_, e));
  mouse_events_.clear();
  return texts;
}

bool video_stream::add_packet(const video_stream_packet_header& header, const std::uint8_t* payload,
                              std::size_t size) {
  if (!is_acceptable_carrier_header(header)) return false;
  if (header.width != carrier_.width() || header.height != carrier_.height() || !carrier_.data()) {
    carrier_ = rgb_picture(header.width, header.height);
    if (!carrier_.data()) return false;
    std::memset(carrier_.data(), 0, static_cast<std::size_t>(carrier_.data_size()));
    arrived_.clear();  // whatever was being filled is gone
  }
  const auto carrier_size = static_cast<std::size_t>(carrier_.data_size());
  const std::size_t packets = (carrier_size + video_stream_max_payload - 1) / video_stream_max_payload;
  if (header.frame != frame_ || arrived_.size() != packets) {
    received_ = 0;
    arrived_.assign(packets, false);
    arrived_count_ = 0;
  }
  frame_ = header.frame;
  const std::size_t n = std::min(size, carrier_size - header.offset);
  // A packet must fill its whole slot (the last one up to the end): a
  // shorter one is a truncated datagram and does not count as arrived.
  const std::size_t slot = std::min(video_stream_max_payload, carrier_size - header.offset);
  if (n < slot) return false;
  std::memcpy(carrier_.data() + header.offset, payload, n);
  const std::size_t index = header.offset / video_stream_max_payload;
  if (!arrived_[index]) {
    arrived_[index] = true;
    ++arrived_count_;
    received_ += static_cast<std::int32_t>(n);
  }
  return arrived_count_ == packets;
}

}  // namespace ulra::socket
