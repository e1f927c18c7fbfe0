#include "ulra/socket/video_stream_client.h"

#include <chrono>
#include <thread>

#include "ulra/log_stream.h"
#include "ulra/socket/network_adapter.h"
#include "ulra/timing/clock.h"

namespace ulra::socket {
namespace {

constexpr const char* log_module_name = "io.video_stream_client";
constexpr int receive_buffer_size = 1 << 20;
// Streams known at once, whatever the lists claim.
constexpr std::size_t max_known_streams = 4096;
constexpr int max_lists_per_pass = 64;
constexpr int max_datagrams_per_pass = 16;

std::string first_usable_broadcast() {
  auto* manager = network_adapter_manager::instance();
  manager->refresh_adapters();
  for (const auto& a : manager->get_adapters())
    if (a.ip_ != "127.0.0.1" && a.last_byte_ > 0) return a.broadcast_;
  return std::string();
}

}  // namespace

video_stream_client::video_stream_client(bool enabled, const video_stream_endpoints& endpoints)
    : thread("streamer"), endpoints_(endpoints), enabled_(enabled), receive_buffer_(receive_buffer_size) {
  tcp_client_ = std::make_unique<tcp_client>("", 80, video_stream_tcp_delimiter, "");
  tcp_client_->set_line_mode(false);
  tcp_client_->set_socket_mode(1);
  // One message is one frame packet: a server that sends more without a
  // delimiter, or floods us, is cut off by the TCP client's limits.
  tcp_client_->set_max_message_size(2 * video_stream_max_packet);
  tcp_client_->set_max_received_bytes(64 * video_stream_max_packet);
  tcp_client_->set_log_connection_failures(false);
  configure_sockets();
  running_ = true;
  start();
}

video_stream_client::~video_stream_client() {
  frame_socket_.interrupt_receive();
  {
    std::lock_guard wake_lock(wake_mutex_);
    running_ = false;
  }
  wake_.notify_all();
  stop();
  tcp_client_->stop(true);
}

void video_stream_client::execute(void*) {
  while (running_) {
    if (is_enabled()) {
      update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      std::unique_lock wake_lock(wake_mutex_);
      wake_.wait_for(wake_lock, std::chrono::milliseconds(200), [this] { return !running_; });
    }
  }
}

void video_stream_client::set_enabled(bool enabled) {
  {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
  }
  wake_.notify_all();
}

bool video_stream_client::is_enabled() {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void video_stream_client::set_mode(video_stream_mode mode) {
  std::lock_guard lock(mutex_);
  if (mode == mode_) return;
  mode_ = mode;
  configure_sockets();
}

void video_stream_client::configure_sockets() {
  std::lock_guard lock(mutex_);
  broadcast_address_ =
      !endpoints_.broadcast_address.empty() ? endpoints_.broadcast_address : first_usable_broadcast();
  if (mode_ != video_stream_mode::tcp) {
    frame_socket_.reopen();
    frame_socket_.set_socket_shared(true);
    frame_socket_.set_udp_receive_buffer_size(receive_buffer_size);
    frame_socket_.bind(endpoints_.frame_port, "");
    frame_socket_.set_socket_mode(1);
    if (mode_ == video_stream_mode::multicast)
      frame_socket_.join_multicast_group(endpoints_.multicast_group, endpoints_.multicast_interface);
  }
  list_socket_.set_socket_shared(true);
  list_socket_.bind(endpoints_.list_port, "");
  list_socket_.set_socket_mode(1);
}

void video_stream_client::request_stream(const std::string& name, std::int32_t width, std::int32_t height,
                                         double max_megapixels, bool raw) {
  if (max_megapixels > 0 && width > 0 && height > 0) {
    const auto p = static_cast<std::int64_t>(max_megapixels * 1048576.0);
    if (static_cast<std::int64_t>(width) * height > p) {
      const auto n = static_cast<std::int32_t>(p / width);
      const double aspect = static_cast<double>(width) / height;
      height = n;
      width = static_cast<std::int32_t>(n * aspect);
    }
  }
  std::lock_guard lock(mutex_);
  for (auto& [stream_name, s] : streams_) {
    if (stream_name == name) {
      s.request(width, height);
      if (raw) raw_ids_.insert(s.id_);
    } else {
      s.request_time_ = 0;
    }
  }
}

std::int32_t video_stream_client::get_picture(const std::string& name, rgb_picture& out) {
  std::lock_guard lock(mutex_);
  const auto it = streams_.find(name);
  if (it == streams_.end()) return -1;
  it->second.copy_picture(out);
  return it->second.frame_;
}

std::int32_t video_stream_client::get_frame_number(const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto it = streams_.find(name);
  return it == streams_.end() ? -1 : it->second.frame_;
}

std::vector<std::string> video_stream_client::get_stream_names() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, s] : streams_) names.push_back(name);
  return names;
}

std::vector<std::pair<std::string, std::int32_t>> video_stream_client::get_streams() {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, std::int32_t>> out;
  for (const auto& [name, s] : streams_) out.emplace_back(name, s.id_);
  return out;
}

std::string video_stream_client::get_least_recently_requested() {
  std::lock_guard lock(mutex_);
  const video_stream* least = nullptr;
  for (const auto& [name, s] : streams_)
    if (!least || s.request_sent_time_ < least->request_sent_time_) least = &s;
  return least ? least->name_ : std::string();
}

void video_stream_client::send_mouse(const std::string& name, const video_stream_mouse_event& event) {
  std::lock_guard lock(mutex_);
  const auto it = streams_.find(name);
  if (it != streams_.end()) it->second.queue_mouse_event(event);
}

video_stream* video_stream_client::find_stream_by_wire_id(std::uint16_t id) {
  for (auto& [name, s] : streams_)
    if (s.id_ >= 0 && video_stream_wire_id(s.id_) == id) return &s;
  return nullptr;
}

void video_stream_client::drop(const char* what, std::size_t bytes) {
  if (auto due = bad_input_throttle_.due())
    ulra::log_warning << ulra::log_module(log_module_name) << "Dropped a malformed video stream " << what << " ("
                      << bytes << " bytes)" << due.note();
}

void video_stream_client::read_lists(std::int64_t now) {
  for (int i = 0; i < max_lists_per_pass; ++i) {
    const int n = list_socket_.receive_into(receive_buffer_.data(), static_cast<int>(receive_buffer_.size()));
    if (n <= 0) return;
    const std::string_view text(receive_buffer_.data(), static_cast<std::size_t>(n));
    if (text.find("<video_streams>") == std::string_view::npos) continue;
    const auto entries = parse_video_stream_list(text);
    if (!entries) {
      drop("stream list", text.size());
      continue;
    }
    const std::string sender = list_socket_.get_sender_address();
    std::lock_guard lock(mutex_);
    bool changed = false;
    for (const auto& e : *entries) {
      auto it = streams_.find(e.name);
      if (it == streams_.end()) {
        if (streams_.size() >= max_known_streams) {
          drop("stream list entry beyond the stream limit", e.name.size());
          continue;
        }
        it = streams_.emplace(e.name, video_stream(e.name)).first;
        changed = true;
      }
      it->second.last_seen_ = now;
      it->second.server_address_ = sender;
      if (e.id >= 0) it->second.id_ = e.id;
    }
    if (changed) streams_changed_.emit();
  }
}

void video_stream_client::parse_packet(std::string_view message) {
  const std::size_t at = message.find(video_stream_packet_marker);
  if (at == std::string_view::npos) {
    drop("frame packet without a marker", message.size());
    return;
  }
  const std::string_view packet = message.substr(at);
  const auto header = read_video_stream_header(packet);
  if (!header || !is_acceptable_carrier_header(*header)) {
    drop("frame packet", packet.size());
    return;
  }
  rgb_picture carrier;
  {
    std::lock_guard lock(mutex_);
    video_stream* s = find_stream_by_wire_id(header->id);
    if (!s) return;  // a stream not (yet) listed
    if (raw_ids_.count(s->id_)) raw_packets_.emit(std::string(packet));
    const auto* payload = reinterpret_cast<const std::uint8_t*>(packet.data()) + video_stream_header_size;
    if (!s->add_packet(*header, payload, packet.size() - video_stream_header_size)) return;
    carrier = s->carrier_;
  }
  // Decoding takes milliseconds; the owner's thread reads pictures every
  // frame and must not wait for it. Only passes of `update` (serialised)
  // add packets or remove streams; the stream is looked up again all the same.
  rgb_picture decoded;
  if (!decompress_jpg(carrier, decoded)) return;
  std::lock_guard lock(mutex_);
  if (video_stream* s = find_stream_by_wire_id(header->id))
    s->set_pic_data(decoded.width(), decoded.height(), decoded.data());
}

bool video_stream_client::update() {
  std::lock_guard update_lock(update_mutex_);
  const std::int64_t now = ulra::timing::get_time_ms();
  read_lists(now);

  video_stream_mode mode;
  {
    std::lock_guard lock(mutex_);
    mode = mode_;
    bool removed = false;
    for (auto it = streams_.begin(); it != streams_.end();) {
      if (now - it->second.last_seen_ > 2000) {
        raw_ids_.erase(it->second.id_);
        it = streams_.erase(it);
        removed = true;
        continue;
      }
      for (const auto& text : it->second.take_mouse_messages())
        if (!broadcast_address_.empty()) list_socket_.send_text(text, endpoints_.request_port, broadcast_address_);
      ++it;
    }
    if (removed) streams_changed_.emit();

    video_stream* wanted = nullptr;
    for (auto& [name, s] : streams_)
      if (s.request_time_ > 0 && now - s.request_time_ < 1000) {
        wanted = &s;
        break;
      }
    if (wanted && now - last_request_time_ > 100) {
      bool sent = false;
      if (mode == video_stream_mode::tcp) {
        const bool connected = tcp_client_->is_connected();
        if (!connected || (!tcp_client_->is_connecting() && tcp_client_->get_remote_address() != wanted->server_address_)) {
          tcp_client_->set_host(wanted->server_address_, false);
          tcp_client_->set_port(endpoints_.request_port, false);
        }
        if (connected) {
          tcp_client_->send("tcp " + wanted->key_text());
          sent = true;
        }
      } else if (!broadcast_address_.empty()) {
        const char* word = mode == video_stream_mode::unicast ? "unicast " : "multicast ";
        list_socket_.send_text(word + wanted->key_text(), endpoints_.request_port, broadcast_address_);
        sent = true;
      }
      if (sent) last_request_time_ = now;
      wanted->request_sent_time_ = now;
    }
  }

  std::size_t bytes = 0;
  if (mode == video_stream_mode::tcp) {
    if (tcp_client_->is_connected_flag()) {
      std::vector<std::string> messages;
      tcp_client_->take_messages(messages);
      for (const auto& m : messages) {
        bytes += m.size();
        parse_packet(m);
      }
    }
  } else {
    for (int i = 0; i < max_datagrams_per_pass; ++i) {
      const int n = frame_socket_.receive_into(receive_buffer_.data(), static_cast<int>(receive_buffer_.size()));
      if (n <= 0) break;
      bytes += static_cast<std::size_t>(n);
      parse_packet(std::string_view(receive_buffer_.data(), static_cast<std::size_t>(n)));
    }
  }
  if (bytes > 0) {
    last_receive_time_ = now;
  } else if (now - last_receive_time_ > 10000) {
    // Nothing for 10 s: the network may have changed; bind and join again.
    configure_sockets();
    last_receive_time_ = now;
  }
  bandwidth_meter_.add(static_cast<double>(bytes) / 1048576.0);
  bandwidth_meter_.get_rate();
  return bytes > 0;
}

}  // namespace ulra::socket
