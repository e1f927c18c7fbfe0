#include <chrono>
#include <thread>

#include "ulra/log_stream.h"
#include "ulra/socket/peer_socket.h"
#include "ulra/timing/clock.h"

namespace ulra::socket {
namespace {

std::atomic<std::int64_t> g_last_send_overflow_log_ms{-1000000};

}  // namespace

peer_socket::peer_socket(int accepted_handle) : socket(adopt_handle{}, accepted_handle) {
  timer_.callback = [this] { on_timer(); };
  timer_.start_timer();
}

peer_socket::~peer_socket() {
  timer_.stop_timer();
}

void peer_socket::set_delimiter(const std::string& delimiter) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  delimiter_ = delimiter;
}

void peer_socket::set_max_queued_messages(int limit) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  max_queued_messages_ = limit;
}

void peer_socket::set_max_message_size(std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  max_message_size_ = bytes;
}

std::vector<std::string> peer_socket::take_received() {
  std::vector<std::string> taken;
  std::lock_guard<std::recursive_mutex> lock(receive_mutex_);
  taken.swap(received_messages_);
  return taken;
}

std::size_t peer_socket::send_queue_length() const {
  std::lock_guard<std::recursive_mutex> lock(send_mutex_);
  return packets_to_send_.size();
}

void peer_socket::send_packet(packet p) {
  int limit;
  std::string address;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    limit = max_queued_messages_;
    address = address_;
  }
  std::lock_guard<std::recursive_mutex> lock(send_mutex_);
  packets_to_send_.push_back(std::move(p));
  while (packets_to_send_.size() > static_cast<std::size_t>(std::max(limit, 0))) {
    const std::int64_t now = timing::get_time_ms();
    if (now - g_last_send_overflow_log_ms.load() > 4999) {
      g_last_send_overflow_log_ms = now;
      log_warning << log_module("network.peer_socket") << "(" << address << ") : "
                  << "send - internal buffer stack overflow. Data will be lost."
                  << "\n(Note: This issue may have been triggered several times.)";
    }
    packets_to_send_.pop_front();
  }
}

void peer_socket::on_timer() {
  if (is_lost()) return;
  process_packets_to_send_async();
  process_received_bytes();
}

void peer_socket::process_packets_to_send_async() {
  std::deque<packet> taken;
  {
    std::lock_guard<std::recursive_mutex> lock(send_mutex_);
    taken.swap(packets_to_send_);
  }
  for (const packet& p : taken) {
    if (!p || p->empty()) continue;
    std::size_t done = 0;
    const std::int64_t first_try = timing::get_time_ms();
    while (done < p->size()) {
      const int n = send_bytes(p->data() + done, static_cast<int>(p->size() - done));
      if (n < 0 && get_last_error() != wsa_ewouldblock) break;
      if (n > 0) done += static_cast<std::size_t>(n);
      if (done == p->size()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (timing::get_time_ms() - first_try >= 1000) break;
    }
    if (done < p->size()) {
      const int code = get_last_error();
      log("peer_socket::process_packets_to_send_async() Failed, packet will be lost.\nIP : " + get_address() +
              "\nError : " + last_error_name(),
          2);
      mark_lost(code);
    }
  }
}

void peer_socket::process_received_bytes() {
  std::string received;
  const int result = receive_bytes(received);
  if (result < 0) mark_lost(get_last_error());
  if (received.empty()) return;

  std::string carry, delimiter, address;
  int limit;
  std::size_t max_message;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    carry = carry_;
    delimiter = delimiter_;
    limit = max_queued_messages_;
    max_message = max_message_size_;
    address = address_;
  }
  if (delimiter.empty()) {
    std::lock_guard<std::recursive_mutex> lock(receive_mutex_);
    received_messages_.push_back(std::move(received));
  } else {
    const std::size_t carried = carry.size();
    std::string stream = std::move(carry);
    stream += received;
    std::size_t begin = 0;
    for (std::size_t at = stream.find(delimiter); at != std::string::npos; at = stream.find(delimiter, begin)) {
      std::string piece = stream.substr(begin, at - begin);
      // The piece that began in the carried bytes always counts; any other
      // "?" is the keep-alive probe.
      const bool first_from_carry = begin == 0 && carried > 0;
      if (first_from_carry || piece != keep_alive_message) {
        std::lock_guard<std::recursive_mutex> lock(receive_mutex_);
        received_messages_.push_back(std::move(piece));
      }
      begin = at + delimiter.size();
    }
    stream.erase(0, begin);
    if (stream.size() > max_message) {
      // No delimiter in sight and no end to the bytes: a peer that does not
      // speak the framing (or attacks it) must not grow this without bound.
      log("(" + address + ") : receive - " + std::to_string(stream.size()) +
              " bytes without a message delimiter (limit " + std::to_string(max_message) +
              "). Dropping the connection.",
          2);
      stream.clear();
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      lost_ = true;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    carry_ = std::move(stream);
  }
  std::size_t dropped = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(receive_mutex_);
    const std::size_t keep = static_cast<std::size_t>(std::max(limit, 0));
    if (received_messages_.size() > keep) {
      dropped = received_messages_.size() - keep;
      received_messages_.erase(received_messages_.begin(),
                               received_messages_.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
  }
  if (dropped == 0) return;
  // A flooding peer overflows on every tick: one line per 5 s for this peer,
  // with what was dropped since the last line.
  dropped_since_report_ += dropped;
  const std::int64_t now = timing::get_time_ms();
  if (now - last_receive_overflow_log_ms_ > 4999) {
    last_receive_overflow_log_ms_ = now;
    log_warning << log_module("network.peer_socket") << "(" << address << ") : "
                << "receive - internal buffer stack overflow. Data will be lost. " << dropped_since_report_
                << " message(s) dropped." << "\n(Note: This issue may have been triggered several times.)";
    dropped_since_report_ = 0;
  }
}

}  // namespace ulra::socket
