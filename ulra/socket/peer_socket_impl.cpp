#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "ulra/log_stream.h"
#include "ulra/socket/peer_socket.h"

namespace ulra::socket {
namespace {

// One send-overflow report per 5 s for all peers of the process.
timing::report_throttle g_send_overflow_throttle{5000};

// The read buffer of the serving thread: one per thread, not per peer, so a
// thousand idle connections hold no buffers.
char* read_buffer() {
  thread_local std::unique_ptr<char[]> buffer(new char[peer_socket::read_piece]);
  return buffer.get();
}

}  // namespace

bool ends_in_delimiter_prefix(const std::string& bytes, std::size_t limit, const std::string& delimiter) {
  if (bytes.size() <= limit) return true;
  const std::size_t excess = bytes.size() - limit;
  return excess < delimiter.size() && delimiter.compare(0, excess, bytes, limit, excess) == 0;
}

peer_socket::peer_socket(int accepted_handle) : socket(adopt_handle{}, accepted_handle) {
  set_socket_mode(1);
}

peer_socket::~peer_socket() = default;

void peer_socket::set_delimiter(const std::string& delimiter) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  delimiter_ = delimiter;
}

void peer_socket::set_max_queued_messages(int limit) {
  max_queued_messages_.store(limit);
}

void peer_socket::set_max_queued_bytes(std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(send_mutex_);
  max_queued_bytes_ = bytes;
}

void peer_socket::set_max_message_size(std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  max_message_size_ = bytes;
}

void peer_socket::set_wake(std::function<void()> wake) {
  std::lock_guard<std::recursive_mutex> lock(send_mutex_);
  wake_ = std::move(wake);
}

std::vector<std::string> peer_socket::take_received() {
  std::vector<std::string> taken;
  std::lock_guard<std::recursive_mutex> lock(receive_mutex_);
  taken.swap(received_messages_);
  return taken;
}

std::size_t peer_socket::send_queue_length() const {
  std::lock_guard<std::recursive_mutex> lock(send_mutex_);
  return packets_to_send_.size() + (in_flight_ ? 1 : 0);
}

std::size_t peer_socket::send_queue_bytes() const {
  std::lock_guard<std::recursive_mutex> lock(send_mutex_);
  return queued_bytes_ + (in_flight_ ? in_flight_->size() - in_flight_offset_ : 0);
}

bool peer_socket::wants_write() const {
  std::lock_guard<std::recursive_mutex> lock(send_mutex_);
  return in_flight_ || !packets_to_send_.empty();
}

std::int64_t peer_socket::send_deadline_ms() const {
  std::lock_guard<std::recursive_mutex> lock(send_mutex_);
  return in_flight_ ? in_flight_since_ms_ + send_timeout_ms : -1;
}

std::size_t peer_socket::incomplete_size() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return carry_.size();
}

std::int64_t peer_socket::incomplete_since_ms() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return incomplete_since_ms_;
}

std::size_t peer_socket::read_allowance() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (delimiter_.empty()) return read_piece;  // every chunk is one message
  // The carry may reach the limit and still be followed by its delimiter.
  const std::size_t ceiling = max_message_size_ + delimiter_.size();
  return carry_.size() >= ceiling ? 0 : ceiling - carry_.size();
}

void peer_socket::limit_send_queue() {
  // The packet in flight counts but is never dropped; the newest packet
  // always stays, so a single packet larger than the byte limit still goes.
  const std::size_t keep = static_cast<std::size_t>(std::max(max_queued_messages_.load(), 0));
  const std::size_t flying = in_flight_ ? 1 : 0;
  const std::size_t flying_bytes = in_flight_ ? in_flight_->size() - in_flight_offset_ : 0;
  while (!packets_to_send_.empty() &&
         (packets_to_send_.size() + flying > keep ||
          (queued_bytes_ + flying_bytes > max_queued_bytes_ && packets_to_send_.size() > 1))) {
    if (g_send_overflow_throttle.due()) {
      log_warning << log_module("network.peer_socket") << "(" << get_address() << ") : "
                  << "send - internal buffer stack overflow. Data will be lost." << timing::repeat_note;
    }
    queued_bytes_ -= packets_to_send_.front() ? packets_to_send_.front()->size() : 0;
    packets_to_send_.pop_front();
  }
}

void peer_socket::send_packet(packet p) {
  if (!p || p->empty()) return;
  bool left = false;
  std::function<void()> wake;
  {
    std::lock_guard<std::recursive_mutex> lock(send_mutex_);
    queued_bytes_ += p->size();
    packets_to_send_.push_back(std::move(p));
    limit_send_queue();
    if (is_lost()) return;
    left = flush(timing::get_time_ms());
    wake = wake_;
  }
  if (left && wake) wake();
}

bool peer_socket::flush(std::int64_t now_ms) {
  std::lock_guard<std::recursive_mutex> lock(send_mutex_);
  std::lock_guard<std::recursive_mutex> socket_lock(mutex_);
  for (;;) {
    if (lost_ || socket_ == invalid_handle) return false;
    if (!in_flight_) {
      if (packets_to_send_.empty()) return false;
      in_flight_ = std::move(packets_to_send_.front());
      packets_to_send_.pop_front();
      queued_bytes_ -= in_flight_->size();
      in_flight_offset_ = 0;
      in_flight_since_ms_ = now_ms;
    }
    const std::string& bytes = *in_flight_;
    const ssize_t n = ::send(socket_, bytes.data() + in_flight_offset_, bytes.size() - in_flight_offset_,
                             MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      in_flight_offset_ += static_cast<std::size_t>(n);
      if (in_flight_offset_ == bytes.size()) in_flight_.reset();
      continue;
    }
    const int code = n < 0 ? take_errno() : wsa_ewouldblock;
    if (code == wsa_ewouldblock && now_ms - in_flight_since_ms_ < send_timeout_ms) return true;
    log("peer_socket::process_packets_to_send_async() Failed, packet will be lost.\nIP : " + address_ +
            "\nError : " + last_error_name(),
        2);
    // The rest of a packet cannot be dropped without corrupting the peer's
    // stream: the connection ends here, whatever the error.
    lost_ = true;
    in_flight_.reset();
    packets_to_send_.clear();
    queued_bytes_ = 0;
    return false;
  }
}

bool peer_socket::probe(std::int64_t now_ms) {
  {
    std::lock_guard<std::recursive_mutex> lock(send_mutex_);
    if (is_lost()) return false;
    if (!in_flight_ && packets_to_send_.empty()) {
      static const packet probe_packet =
          std::make_shared<const std::string>(std::string(keep_alive_message) + tcp_message_delimiter);
      packets_to_send_.push_back(probe_packet);
      queued_bytes_ += probe_packet->size();
      flush(now_ms);
    }
  }
  return !is_lost();
}

std::size_t peer_socket::receive(std::size_t max_bytes, std::int64_t now_ms) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (lost_ || socket_ == invalid_handle) return 0;
  const std::size_t ask = std::min({max_bytes, read_allowance(), read_piece});
  if (ask == 0) return 0;
  char* buffer = read_buffer();
  const ssize_t n = ::recv(socket_, buffer, ask, MSG_DONTWAIT);
  if (n == 0) {
    if (peer_closed_ms_.load() < 0) peer_closed_ms_ = now_ms;
    return 0;
  }
  if (n < 0) {
    const int code = take_errno();
    if (code == wsa_ewouldblock || code == wsa_eintr) return 0;
    report_receive_failure(code);
    lost_ = true;
    return 0;
  }
  connected_ = true;
  const std::size_t got = static_cast<std::size_t>(n);
  if (delimiter_.empty()) {
    std::lock_guard<std::recursive_mutex> receive_lock(receive_mutex_);
    received_messages_.emplace_back(buffer, got);
  } else {
    const std::size_t old_size = carry_.size();
    carry_.append(buffer, got);
    split(old_size, now_ms);
  }
  // Received-list overflow: the serving thread normally takes the list after
  // every read, so this bounds a peer that nobody serves.
  std::size_t dropped = 0;
  {
    const int limit = max_queued_messages_.load();
    std::lock_guard<std::recursive_mutex> receive_lock(receive_mutex_);
    const std::size_t keep = static_cast<std::size_t>(std::max(limit, 0));
    if (received_messages_.size() > keep) {
      dropped = received_messages_.size() - keep;
      received_messages_.erase(received_messages_.begin(),
                               received_messages_.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
  }
  if (dropped > 0) {
    // A flooding peer overflows on every read: one line per 5 s for this
    // peer, with what was dropped since the last line.
    dropped_since_report_ += dropped;
    if (receive_overflow_throttle_.due()) {
      log_warning << log_module("network.peer_socket") << "(" << address_ << ") : "
                  << "receive - internal buffer stack overflow. Data will be lost. " << dropped_since_report_
                  << " message(s) dropped." << timing::repeat_note;
      dropped_since_report_ = 0;
    }
  }
  return got;
}

// Called with the socket lock held; `old_size` bytes of the carry were
// there before this read (they were searched already, up to a delimiter's
// length minus one).
void peer_socket::split(std::size_t old_size, std::int64_t now_ms) {
  const std::size_t d = delimiter_.size();
  std::size_t from = old_size >= d ? old_size - d + 1 : 0;
  std::size_t begin = 0;
  std::vector<std::string> pieces;
  for (std::size_t at = carry_.find(delimiter_, from); at != std::string::npos; at = carry_.find(delimiter_, begin)) {
    // The piece that began in the carried bytes always counts; any other
    // "?" is the keep-alive probe.
    const bool first_from_carry = begin == 0 && old_size > 0;
    if (first_from_carry || carry_.compare(begin, at - begin, keep_alive_message) != 0)
      pieces.push_back(carry_.substr(begin, at - begin));
    begin = at + d;
  }
  if (begin > 0) {
    carry_.erase(0, begin);
    incomplete_since_ms_ = carry_.empty() ? -1 : now_ms;
  } else if (old_size == 0 && !carry_.empty()) {
    incomplete_since_ms_ = now_ms;
  }
  if (!pieces.empty()) {
    std::lock_guard<std::recursive_mutex> receive_lock(receive_mutex_);
    for (auto& p : pieces) received_messages_.push_back(std::move(p));
  }
  if (carry_.size() > max_message_size_ && !ends_in_delimiter_prefix(carry_, max_message_size_, delimiter_)) {
    // No delimiter in sight and no end to the bytes: a peer that does not
    // speak the framing (or attacks it) must not grow this without bound.
    log("(" + address_ + ") : receive - " + std::to_string(carry_.size()) +
            " bytes without a message delimiter (limit " + std::to_string(max_message_size_) +
            "). Dropping the connection.",
        2);
    std::string().swap(carry_);
    incomplete_since_ms_ = -1;
    lost_ = true;
  }
}

}  // namespace ulra::socket
