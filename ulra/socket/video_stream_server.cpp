#include "ulra/socket/video_stream_server.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "ulra/log_stream.h"
#include "ulra/socket/network_adapter.h"
#include "ulra/system/system_tools.h"
#include "ulra/timing/clock.h"

namespace ulra::socket {
namespace {

constexpr const char* log_module_name = "io.video_stream_server";
constexpr std::size_t packet_buffer_size = 1u << 20;
constexpr int max_datagrams_per_pass = 20;
constexpr int full_tcp_queue = 500;

// The first adapter that is not the loopback and has a host number.
bool first_usable_adapter(network_adapter& out) {
  auto* manager = network_adapter_manager::instance();
  manager->refresh_adapters();
  for (const auto& a : manager->get_adapters()) {
    if (a.ip_ != "127.0.0.1" && a.last_byte_ > 0) {
      out = a;
      return true;
    }
  }
  return false;
}

// Moves the system pointer in the window that has the input focus, as a
// viewer's mouse points into the server's screen.
void move_system_cursor(std::int32_t x, std::int32_t y, bool click) {
  auto* tools = ulra::system::system_tools::instance();
  auto* display = static_cast<Display*>(tools->display());
  if (!display) return;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot) focus = DefaultRootWindow(display);
  tools->set_cursor_position_in_window(x, y, focus);
  if (click) tools->send_mouse_click(0);
}

}  // namespace

video_stream_server* video_stream_server::instance() {
  static video_stream_server server;
  return &server;
}

video_stream_server::video_stream_server(const video_stream_endpoints& endpoints)
    : thread("streamer"),
      packet_buffer_(new std::uint8_t[packet_buffer_size]),
      tcp_server_(endpoints.request_port),
      endpoints_(endpoints),
      mouse_handler_(move_system_cursor),
      receive_buffer_(socket_udp::max_datagram_size + 1) {
  network_adapter adapter;
  const bool has_adapter = first_usable_adapter(adapter);
  broadcast_address_ = !endpoints.broadcast_address.empty() ? endpoints.broadcast_address
                       : has_adapter                        ? adapter.broadcast_
                                                            : std::string();
  id_high_byte_ = has_adapter ? adapter.last_byte_ : 0;
  tcp_server_.set_delimiter(video_stream_tcp_delimiter);
  frame_socket_.set_send_buffer_size(static_cast<int>(packet_buffer_size));
  request_socket_.set_socket_shared(true);
  request_socket_.bind(endpoints.request_port, "");
  request_socket_.set_socket_mode(1);
  running_ = true;
  start();
}

video_stream_server::~video_stream_server() {
  {
    std::lock_guard wake_lock(wake_mutex_);
    running_ = false;
  }
  wake_.notify_all();
  stop();
  tcp_server_.stop_tcp_server();
}

void video_stream_server::execute(void*) {
  while (running_) {
    bool enabled;
    {
      std::lock_guard lock(mutex_);
      enabled = enabled_;
    }
    if (enabled) {
      update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      std::unique_lock wake_lock(wake_mutex_);
      wake_.wait_for(wake_lock, std::chrono::milliseconds(200), [this] { return !running_; });
    }
  }
}

void video_stream_server::set_enabled(bool enabled) {
  {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
  }
  wake_.notify_all();
}

bool video_stream_server::add_stream(const std::string& name) {
  std::lock_guard lock(mutex_);
  return add_stream_locked(name);
}

bool video_stream_server::add_stream_locked(const std::string& name) {
  if (streams_.count(name)) return true;
  video_stream s(name);
  s.id_ = stream_count_ + 256 * id_high_byte_;
  ++stream_count_;
  streams_.emplace(name, std::move(s));
  return true;
}

bool video_stream_server::is_requested(const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto it = streams_.find(name);
  return it != streams_.end() && ulra::timing::get_time_ms() - it->second.request_time_ < 1000;
}

bool video_stream_server::update_stream_picture(const std::string& name, const rgb_picture& picture) {
  return update_stream_picture(name, picture.width(), picture.height(), picture.data());
}

bool video_stream_server::update_stream_picture(const std::string& name, std::int32_t width, std::int32_t height,
                                                const std::uint8_t* bytes) {
  std::lock_guard lock(mutex_);
  const auto it = streams_.find(name);
  if (it == streams_.end()) return false;
  if (bytes && width > 0 && height > 0) {
    it->second.set_pic_data(width, height, bytes);
    ++it->second.frame_;
  }
  return true;
}

bool video_stream_server::set_stream_region(const std::string& name, std::int32_t x, std::int32_t y,
                                            std::int32_t width, std::int32_t height) {
  std::lock_guard lock(mutex_);
  if (!is_requested(name)) return false;
  streams_.at(name).set_region(x, y, width, height);
  return true;
}

std::pair<std::int32_t, std::int32_t> video_stream_server::requested_size(const std::string& name,
                                                                          std::int32_t source_width,
                                                                          std::int32_t source_height) {
  std::lock_guard lock(mutex_);
  const auto it = streams_.find(name);
  if (it == streams_.end()) return {0, 0};
  auto [c, d] = it->second.max_requested_size();
  if (source_height > 0) {
    const double a = static_cast<double>(source_width) / source_height;
    if (a > 1)
      d = static_cast<std::int32_t>(c / a);
    else
      c = static_cast<std::int32_t>(d * a);
  }
  return {c, d};
}

video_stream_mode video_stream_server::get_mode() {
  std::lock_guard lock(mutex_);
  return mode_;
}

void video_stream_server::set_mouse_handler(mouse_handler handler) {
  std::lock_guard lock(mutex_);
  mouse_handler_ = std::move(handler);
}

void video_stream_server::send_list_if_due(std::int64_t now) {
  if (now - last_list_ms_ <= 1000 || streams_.empty()) return;
  last_list_ms_ = now;
  if (broadcast_address_.empty()) return;
  std::vector<video_stream_list_entry> entries;
  entries.reserve(streams_.size());
  for (const auto& [name, s] : streams_) entries.push_back({name, s.id_});
  request_socket_.send_text(build_video_stream_list(entries), endpoints_.list_port, broadcast_address_);
}

void video_stream_server::handle_request(const std::string& text) {
  const auto r = parse_video_stream_request(text);
  if (!r) {
    if (auto due = bad_input_throttle_.due())
      ulra::log_warning << ulra::log_module(log_module_name) << "Dropped a malformed video stream request ("
                        << text.size() << " bytes)" << due.note();
    return;
  }
  const auto it = streams_.find(r->name);
  if (it != streams_.end()) it->second.request(r->width, r->height);
}

void video_stream_server::handle_mouse(const std::string& text) {
  const auto m = parse_video_stream_mouse_message(text);
  if (!m) {
    if (auto due = bad_input_throttle_.due())
      ulra::log_warning << ulra::log_module(log_module_name) << "Dropped a malformed video stream mouse message ("
                        << text.size() << " bytes)" << due.note();
    return;
  }
  const auto it = streams_.find(m->name);
  if (it == streams_.end()) return;
  const auto a = it->second.quad_.get_vertex(0);
  const auto b = it->second.quad_.get_vertex(1);
  const auto d = it->second.quad_.get_vertex(3);
  const double w = d.x() - a.x(), h = b.y() - a.y();
  // Bounded by the parser (|x|, |y| <= 16) and the region's 32-bit corners.
  pending_mouse_.push_back({{static_cast<std::int32_t>(a.x() + m->event.x * w),
                             static_cast<std::int32_t>(a.y() + m->event.y * h)},
                            m->event.b1 && m->event.b2});
  if (pending_mouse_.size() > 64) pending_mouse_.erase(pending_mouse_.begin());
}

void video_stream_server::read_requests() {
  bool mode_chosen = false;
  for (int i = 0; i < max_datagrams_per_pass; ++i) {
    const int n = request_socket_.receive_into(receive_buffer_.data(), static_cast<int>(receive_buffer_.size()));
    if (n <= 0) {
      // No datagram waiting: the requests that came by TCP.
      for (auto& message : tcp_server_.take_messages()) {
        if (message.find("tcp") != std::string::npos) mode_ = video_stream_mode::tcp;
        handle_request(message);
      }
      return;
    }
    const std::string text(receive_buffer_.data(), static_cast<std::size_t>(n));
    if (text.find("multicast") != std::string::npos) {
      mode_ = video_stream_mode::multicast;
      mode_chosen = true;
    }
    if (text.find("unicast") != std::string::npos) {
      mode_ = video_stream_mode::unicast;
      unicast_address_ = request_socket_.get_sender_address();
      mode_chosen = true;
    }
    if (mode_chosen) handle_request(text);
    if (text.find("<mouse>") != std::string::npos) handle_mouse(text);
  }
}

int video_stream_server::send_carrier(const cache_entry& entry, std::uint16_t id, std::int32_t frame) {
  if (!entry.carrier.data()) return 0;
  video_stream_mode mode;
  std::string unicast;
  {
    std::lock_guard lock(mutex_);
    mode = mode_;
    unicast = unicast_address_;
  }
  const std::string& host = mode == video_stream_mode::multicast ? endpoints_.multicast_group : unicast;
  return cut_video_stream_packets(
      entry.carrier.data(), static_cast<std::size_t>(entry.carrier.data_size()), id, entry.carrier.height(), frame,
      packet_buffer_.get(), [&](const std::uint8_t* packet, int length) -> int {
        int sent = -1;
        if (mode == video_stream_mode::tcp) {
          if (tcp_server_.get_num_clients() == 0) return -1;
          if (tcp_server_.get_max_send_queue_length() >= full_tcp_queue) {
            if (auto due = full_queue_throttle_.due())
              ulra::log_warning << ulra::log_module(log_module_name) << "TCP buffers are full" << due.note();
            return -1;
          }
          tcp_server_.send_to_all(std::string(reinterpret_cast<const char*>(packet), static_cast<std::size_t>(length)));
          sent = length;
        } else {
          if (host.empty()) return -1;
          sent = frame_socket_.send(reinterpret_cast<const char*>(packet), length, endpoints_.frame_port, host);
        }
        if (sent > 0) {
          bandwidth_meter_.add(sent / 1048576.0);
          frame_rate_meter_.add(1);
          bandwidth_meter_.get_rate();
          frame_rate_meter_.get_rate();
        }
        std::this_thread::yield();
        return sent;
      });
}

bool video_stream_server::update() {
  std::lock_guard update_lock(update_mutex_);
  std::unique_lock lock(mutex_);
  const std::int64_t now = ulra::timing::get_time_ms();
  send_list_if_due(now);
  read_requests();

  auto dispatch_mouse = [this](std::unique_lock<std::recursive_mutex>& held) {
    auto pending = std::move(pending_mouse_);
    pending_mouse_.clear();
    auto handler = mouse_handler_;
    held.unlock();
    if (handler)
      for (const auto& [at, click] : pending) handler(at.first, at.second, click);
  };

  video_stream* chosen = nullptr;
  for (auto& [name, s] : streams_)
    if (s.picture_time_ > s.request_time_ && s.picture_time_ > s.sent_time_) chosen = &s;
  if (!chosen) {
    dispatch_mouse(lock);
    return false;
  }
  // One entry per stream, not per requested size: the source is compressed
  // at the size it was published, and sizes come from the wire, so keying by
  // size would let a viewer make us hold a picture for every size it names.
  cache_entry& entry = compression_cache_[chosen->name_];
  std::swap(chosen->picture_, entry.source);
  const std::int32_t frame = chosen->frame_;
  const std::uint16_t id = video_stream_wire_id(chosen->id_);
  const bool multicast = mode_ == video_stream_mode::multicast;
  dispatch_mouse(lock);

  // Compression and sending run without the lock, so publishers never wait
  // for them; `chosen` and `entry` stay valid because neither streams nor
  // cache entries are ever removed, and only this pass touches the entry.
  if (entry.source.data()) compress_jpg(entry.carrier, entry.source, static_cast<int>(quality_.load() * 100));
  if (multicast && multicast_interface_.empty()) {
    network_adapter adapter;
    multicast_interface_ = !endpoints_.multicast_interface.empty() ? endpoints_.multicast_interface
                           : first_usable_adapter(adapter)          ? adapter.ip_
                                                                    : std::string();
    if (!multicast_interface_.empty()) frame_socket_.set_multicast_interface(multicast_interface_);
    ulra::log_info << ulra::log_module(log_module_name) << "UDP Multicast INTERFACE : " << multicast_interface_;
  }
  send_carrier(entry, id, frame);
  ++pictures_sent_;

  lock.lock();
  chosen->sent_time_ = now;
  return true;
}

}  // namespace ulra::socket
