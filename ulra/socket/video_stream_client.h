#pragma once
// The viewer's end of the video stream. It learns the streams that servers
// offer from their lists, asks for the one stream its owner wants, receives
// that stream's frame packets (TCP, UDP multicast or UDP unicast),
// reassembles and decodes the JPEG pictures and keeps the newest for its
// owner.
//
//   ulra::socket::video_stream_client client(false);
//   client.set_enabled(true);
//   client.request_stream("Output 1", 640, 360, 0.0, false);   // every frame while watching
//   ulra::socket::rgb_picture picture;
//   if (client.get_picture("Output 1", picture) >= 0) show(picture);
//
// Threads: the owner's thread calls the public operations; the "streamer"
// thread runs `update`. `streams_changed_` and `raw_packets_` fire on the
// streamer thread with `mutex_` held (a handler may call the client's own
// getters, which take the same recursive mutex).
//
// What arrives is parsed defensively: a bad list or packet is dropped and
// logged at most once per 5 s; a picture is decoded only when every packet
// of its frame arrived.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ulra/signal.h"
#include "ulra/socket/socket_udp.h"
#include "ulra/socket/tcp_client.h"
#include "ulra/socket/video_stream.h"
#include "ulra/socket/video_stream_server.h"
#include "ulra/threading/thread.h"
#include "ulra/timing/rate_meter.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {

class video_stream_client : public ulra::threading::thread {
 public:
  explicit video_stream_client(bool enabled, const video_stream_endpoints& endpoints = {});
  ~video_stream_client() override;

  ulra::signal<> streams_changed_;
  // The bytes of each packet of a stream asked for with `raw`.
  ulra::signal<std::string> raw_packets_;

  void set_enabled(bool enabled);
  bool is_enabled();
  // TCP (the default), UDP multicast, or UDP unicast (frames come back to
  // this system's address only).
  void set_mode(video_stream_mode mode);
  // Asks for `name` at width x height (0: as the server has it), kept under
  // `max_megapixels` (> 0) with its aspect ratio; every other stream stops
  // being asked for.
  void request_stream(const std::string& name, std::int32_t width, std::int32_t height, double max_megapixels,
                      bool raw);
  // The stream's picture into `out` and its frame number; -1 and `out`
  // unchanged when the stream is unknown.
  std::int32_t get_picture(const std::string& name, rgb_picture& out);
  std::int32_t get_frame_number(const std::string& name);
  std::vector<std::string> get_stream_names();
  std::vector<std::pair<std::string, std::int32_t>> get_streams();
  std::string get_least_recently_requested();
  // Queues a mouse action for the stream's server (x, y across the stream's
  // region, 0 to 1); sent with the next pass.
  void send_mouse(const std::string& name, const video_stream_mouse_event& event);
  // One pass of the worker; true when bytes were parsed.
  bool update();

 protected:
  void pre_execute() override {}
  void execute(void* argument) override;

 private:
  video_stream* find_stream_by_wire_id(std::uint16_t id);
  void configure_sockets();
  void read_lists(std::int64_t now);
  void parse_packet(std::string_view message);
  void drop(const char* what, std::size_t bytes);

  mutable std::recursive_mutex mutex_;
  std::atomic<bool> running_{false};
  std::mutex update_mutex_;
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  ulra::timing::rate_meter bandwidth_meter_{"Bandwidth (MB/s): ", 1.0, true};
  std::unique_ptr<tcp_client> tcp_client_;
  std::map<std::string, video_stream> streams_;
  std::set<std::int32_t> raw_ids_;
  socket_udp frame_socket_{0};
  socket_udp list_socket_{1};
  std::string broadcast_address_;
  video_stream_endpoints endpoints_;
  std::int64_t last_receive_time_ = 0;
  std::int64_t last_request_time_ = 0;
  video_stream_mode mode_ = video_stream_mode::tcp;
  bool enabled_ = false;
  std::vector<char> receive_buffer_;
  ulra::timing::report_throttle bad_input_throttle_;
};

}  // namespace ulra::socket
