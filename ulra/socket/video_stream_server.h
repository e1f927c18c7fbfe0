#pragma once
// The process-wide publisher of the video stream. Picture sources register
// named streams and hand over pictures; the "streamer" thread answers the
// requests of viewers by compressing the newest picture of the requested
// stream to JPEG and sending it in frame packets by UDP multicast, UDP
// unicast or TCP (video_stream_message.h has the formats).
//
//   auto* server = ulra::socket::video_stream_server::instance();
//   server->set_enabled(true);
//   server->add_stream("Output 1");
//   if (server->is_requested("Output 1")) server->update_stream_picture("Output 1", picture);
//
// Sources that draw with OpenGL read their pixels back themselves (the GL
// layer sits above this module) and publish them through
// `update_stream_picture`; `max_requested_size` tells them the size to read.
//
// Threads: publishers call from any thread; the streamer thread runs
// `update`, which releases the mutex while it compresses and sends, so a
// publisher never waits for the network. Streams and compression-cache
// entries are never removed, which is what lets `update` keep references to
// them across that release. Mouse actions from viewers reach `mouse_handler`
// on the streamer thread with no lock held.
//
// Everything from the network is parsed defensively; a bad request or mouse
// message is dropped and logged at most once per 5 s.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ulra/noncopyable.h"
#include "ulra/socket/socket_udp.h"
#include "ulra/socket/tcp_server.h"
#include "ulra/socket/video_stream.h"
#include "ulra/threading/thread.h"
#include "ulra/timing/rate_meter.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {

// Where a server or client sends and listens. The defaults are the stream's
// own ports; tests on one machine give others.
struct video_stream_endpoints {
  int frame_port = video_stream_frame_port;
  int request_port = video_stream_request_port;
  int list_port = video_stream_list_port;
  std::string multicast_group = video_stream_multicast_group;
  // Empty: the subnet broadcast address of the first usable adapter.
  std::string broadcast_address;
  // Empty: the first usable adapter's address (multicast only).
  std::string multicast_interface;
};

class video_stream_server : public ulra::threading::thread, public ulra::noncopyable {
 public:
  // Where a viewer's mouse points, in the server's screen coordinates; click
  // when both of its buttons were down.
  using mouse_handler = std::function<void(std::int32_t x, std::int32_t y, bool click)>;

  static video_stream_server* instance();

  // Starts the streamer thread; the server is disabled until `set_enabled`.
  explicit video_stream_server(const video_stream_endpoints& endpoints = {});
  ~video_stream_server() override;

  void set_enabled(bool enabled);
  bool add_stream(const std::string& name);
  // Whether a viewer asked for the stream within the last second.
  bool is_requested(const std::string& name);
  // Stores `picture` as the stream's next one; false when there is no such
  // stream.
  bool update_stream_picture(const std::string& name, const rgb_picture& picture);
  // The same from width x height packed RGB bytes (a mapped read-back
  // buffer), copied once into the stream.
  bool update_stream_picture(const std::string& name, std::int32_t width, std::int32_t height,
                             const std::uint8_t* bytes);
  bool set_stream_region(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height);
  // The largest size asked for in the stream's last 30 requests, fitted to
  // a source of `source_width` x `source_height` (the size to read back at).
  std::pair<std::int32_t, std::int32_t> requested_size(const std::string& name, std::int32_t source_width,
                                                       std::int32_t source_height);
  float get_quality() const { return quality_.load(); }
  void set_quality(float quality) { quality_.store(quality); }
  video_stream_mode get_mode();
  // Replaces the mouse action (by default: move the system cursor in the
  // active window and click).
  void set_mouse_handler(mouse_handler handler);
  // One pass of the streamer; true when a picture was chosen for sending.
  bool update();
  // The TCP listener's port (the system's choice when the endpoints say 0).
  int get_tcp_port() const { return tcp_server_.get_port(); }
  // Pictures sent so far (tests, monitoring).
  std::uint64_t get_pictures_sent() const { return pictures_sent_.load(); }
  // Compression buffers held: one pair per stream sent so far (monitoring).
  std::size_t get_compression_buffers() const {
    std::lock_guard lock(mutex_);
    return compression_cache_.size();
  }

 protected:
  void pre_execute() override {}
  void execute(void* argument) override;

 private:
  struct cache_entry {
    rgb_picture source;
    rgb_picture carrier;
  };

  bool add_stream_locked(const std::string& name);
  void handle_request(const std::string& text);
  void handle_mouse(const std::string& text);
  void send_list_if_due(std::int64_t now);
  void read_requests();
  // Sends the carrier in the current mode; answers the packets sent.
  int send_carrier(const cache_entry& entry, std::uint16_t id, std::int32_t frame);

  // Serialises passes of `update` (the thread's and a caller's).
  std::mutex update_mutex_;
  mutable std::recursive_mutex mutex_;
  std::atomic<bool> running_{false};
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  std::unique_ptr<std::uint8_t[]> packet_buffer_;
  std::map<std::string, video_stream> streams_;
  std::int32_t stream_count_ = 0;
  std::int32_t id_high_byte_ = 0;
  ulra::timing::rate_meter bandwidth_meter_{"Bandwidth (MB/s): ", 1.0, true};
  ulra::timing::rate_meter frame_rate_meter_{"Frame-rate (fps): ", 1.0, true};
  tcp_server tcp_server_;
  socket_udp frame_socket_{0};
  socket_udp request_socket_{1};
  std::map<std::string, cache_entry> compression_cache_;
  std::string unicast_address_;
  std::string multicast_interface_;
  std::string broadcast_address_;
  video_stream_endpoints endpoints_;
  std::atomic<float> quality_{0.75f};
  video_stream_mode mode_ = video_stream_mode::multicast;
  bool enabled_ = false;
  std::int64_t last_list_ms_ = 0;
  std::atomic<std::uint64_t> pictures_sent_{0};
  mouse_handler mouse_handler_;
  std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, bool>> pending_mouse_;
  std::vector<char> receive_buffer_;
  ulra::timing::report_throttle bad_input_throttle_;
  ulra::timing::report_throttle full_queue_throttle_;
};

}  // namespace ulra::socket
