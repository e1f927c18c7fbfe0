#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ulra/log_stream.h"
#include "ulra/socket/peer_socket.h"
#include "ulra/socket/tcp_client.h"
#include "ulra/timing/clock.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {
namespace {

std::atomic<bool> g_failure_reported{false};
std::atomic<int> g_failing_thread_starts{0};

std::string thread_name(const std::string& name) {
  return name.empty() ? std::string("tcp_client") : name;
}

}  // namespace

tcp_client::tcp_client(const std::string& host, int port, const std::string& delimiter, const std::string& name)
    : thread(thread_name(name)), host_(host), delimiter_(delimiter), name_(name), port_(port) {
  receive_buffer_.reserve(2097151);
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  launch();
  log_verbose << log_module("network.tcp_client") << "Starting TCP client " << (name.empty() ? "(anonymous)" : name)
              << " [" << host << ":" << port << "]";
}

tcp_client::~tcp_client() {
  timing::scoped_timer timer("~tcp_client( ) " + name_ + " [" + host_ + ":" + std::to_string(port_) + "]", 0);
  stop(true);
  {
    std::lock_guard<std::recursive_mutex> lock(connect_mutex_);
    is_connecting_ = false;
  }
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void tcp_client::inject_thread_start_faults(int count) {
  g_failing_thread_starts = count;
}

void tcp_client::launch() {
  std::lock_guard<std::mutex> lock(start_mutex_);
  bool started = false;
  int faults = g_failing_thread_starts.load();
  const bool fail = faults > 0 && g_failing_thread_starts.compare_exchange_strong(faults, faults - 1);
  if (!fail) {
    start();
    started = has_handle();
  }
  if (started) {
    start_pending_ = false;
    return;
  }
  ++thread_start_failures_;
  next_start_ms_ = timing::get_time_ms() + 1000;
  start_pending_ = true;
  if (auto due = start_throttle_.due()) {
    std::string host;
    int port;
    {
      std::lock_guard<std::recursive_mutex> state(state_mutex_);
      host = host_;
      port = port_;
    }
    log_error << log_module("network.tcp_client") << "tcp_client " << (name_.empty() ? "(anonymous)" : name_) << " ["
              << host << ":" << port << "] : its thread could not be started; retrying." << due.note();
  }
}

void tcp_client::retry_start_if_due() {
  if (!start_pending_.load() || timing::get_time_ms() < next_start_ms_.load()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    if (stop_requested_) return;
  }
  launch();
}

void tcp_client::wake() {
  if (wake_fd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

void tcp_client::wait(int ms, bool on_socket) {
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {on_socket ? client_socket_.get_handle() : -1, POLLIN, 0}};
  // Without a wake-up descriptor (none could be made) the wait is short.
  if (wake_fd_ < 0) ms = ms < 0 ? 1 : std::min(ms, 1);
  if (::poll(fds, 2, ms) > 0 && (fds[0].revents & POLLIN)) {
    std::uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
  }
}

void tcp_client::pre_execute() {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (!stop_requested_) is_running_ = true;
}

void tcp_client::execute(void*) {
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex_);
      if (!is_running_) {
        is_finished_ = true;
        return;
      }
    }
    update();
    // Sleeps until the socket has bytes, a message is queued or the client
    // is stopped or moved.
    bool up, pending, no_host;
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex_);
      if (!is_running_) continue;
      up = is_connected_;
      pending = !messages_to_send_.empty();
      no_host = host_.empty();
    }
    // A failed attempt has waited in `update` already.
    // Every reason to act wakes the thread (bytes, a queued message, a new
    // host or port, stop), so it waits without a time-out: a poll() with
    // one is woken measurably later on virtual machines.
    if (!pending && (up || no_host)) wait(-1, up);
  }
}

void tcp_client::update() {
  std::string host;
  int port;
  bool up;
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    host = host_;
    port = port_;
    up = is_connected_ && client_socket_.is_connected();
  }
  if (!up && !host.empty()) {
    {
      std::lock_guard<std::recursive_mutex> lock(connect_mutex_);
      is_connecting_ = true;
    }
    int failed;
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex_);
      failed = ++num_failed_attempts_;
    }
    const bool connected = client_socket_.connect(host, port, true);
    if (connected) {
      std::lock_guard<std::recursive_mutex> lock(state_mutex_);
      num_failed_attempts_ = 0;
      client_socket_.set_socket_mode(socket_mode_ != 0 ? 1 : 0);
      client_socket_.enable_tcp_no_delay(tcp_no_delay_);
      receive_buffer_.clear();
    } else {
      bool report;
      {
        std::lock_guard<std::recursive_mutex> lock(state_mutex_);
        report = log_connection_failures_;
      }
      if (report && !g_failure_reported.exchange(true))
        log_error << "tcp_client : connection to [" << host << ":" << port
                  << "] failed with error : " << socket::last_error_name() << timing::repeat_note;
    }
    {
      std::lock_guard<std::recursive_mutex> lock(connect_mutex_);
      is_connecting_ = false;
    }
    if (!connected) {
      std::lock_guard<std::recursive_mutex> lock(state_mutex_);
      if (max_failed_attempts_ > 0 && failed > max_failed_attempts_) {
        log_error << "Connection to [" << host << ":" << port
                  << "] has been failing for too long. Stopping client thread";
        is_running_ = false;
        return;
      }
    }
    if (!connected) wait(100, false);
    up = connected;
  }
  std::deque<std::string> taken;
  bool line_mode;
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    is_connected_ = up;
    taken.swap(messages_to_send_);
    send_bytes_ = 0;
    line_mode = line_mode_;
  }
  if (up) {
    for (const std::string& m : taken) {
      const int n =
          line_mode ? client_socket_.send_line(m) : client_socket_.send_bytes(m.data(), static_cast<int>(m.size()));
      if (n <= 0) check_connection_lost();
    }
    check_connection_lost();
    for (int calls = 0; calls < 20; ++calls) {
      // Never read past the message size limit: what is left under it after
      // the last delimiter, plus the delimiter itself.
      std::size_t allowance = socket::buffer_size;
      {
        std::lock_guard<std::recursive_mutex> lock(state_mutex_);
        if (!delimiter_.empty()) {
          const std::size_t ceiling = max_message_size_ + delimiter_.size();
          allowance = receive_buffer_.size() >= ceiling ? 0 : ceiling - receive_buffer_.size();
        }
      }
      std::string chunk;
      const int n = client_socket_.receive_some(chunk, allowance);
      if (n == 0) {
        // The peer ended its stream: nothing more will come on it.
        client_socket_.mark_lost(wsa_econnreset);
        check_connection_lost();
      }
      if (!chunk.empty()) split_messages(chunk);
      if (n <= 0) break;
    }
  }
  check_connection_lost();
}

void tcp_client::check_connection_lost() {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (!client_socket_.is_lost()) return;
  is_connected_ = false;
  client_socket_.reopen();
  client_socket_.clear_lost();
}

void tcp_client::split_messages(const std::string& chunk) {
  std::function<void()> notify;
  std::unique_lock<std::recursive_mutex> lock(state_mutex_);
  const std::size_t before = received_messages_.size();
  if (delimiter_.empty()) {
    received_bytes_ += chunk.size();
    received_messages_.push_back(chunk);
  } else {
    // The bytes held before were searched already, up to a delimiter's
    // length minus one: a long message is scanned once, not once per chunk.
    const std::size_t held = receive_buffer_.size();
    const std::size_t from = held >= delimiter_.size() ? held - delimiter_.size() + 1 : 0;
    receive_buffer_ += chunk;
    std::size_t begin = 0;
    for (std::size_t at = receive_buffer_.find(delimiter_, from); at != std::string::npos;
         at = receive_buffer_.find(delimiter_, begin)) {
      if (at > begin && receive_buffer_.compare(begin, at - begin, keep_alive_message) != 0) {
        received_messages_.push_back(receive_buffer_.substr(begin, at - begin));
        received_bytes_ += at - begin;
      }
      begin = at + delimiter_.size();
    }
    receive_buffer_.erase(0, begin);
    if (!ends_in_delimiter_prefix(receive_buffer_, max_message_size_, delimiter_)) {
      log_error << log_module("network.tcp_client") << "tcp_client " << name_ << " [" << host_ << ":" << port_
                << "] : " << receive_buffer_.size() << " bytes without a message delimiter (limit " << max_message_size_
                << "). Dropping the connection.";
      receive_buffer_.clear();
      is_connected_ = false;
      client_socket_.reopen();
      client_socket_.clear_lost();
    }
  }
  std::size_t dropped = 0;
  // The newest message always stays, so one larger than the byte limit
  // still reaches its owner.
  while (received_messages_.size() > max_received_messages_ ||
         (received_bytes_ > max_received_bytes_ && received_messages_.size() > 1)) {
    received_bytes_ -= received_messages_.front().size();
    received_messages_.pop_front();
    ++dropped;
  }
  if (dropped > 0) {
    dropped_messages_ += dropped;
    dropped_received_since_report_ += dropped;
    if (auto due = receive_overflow_throttle_.due()) {
      log_warning << log_module("network.tcp_client") << "tcp_client " << name_ << " [" << host_ << ":" << port_
                  << "] : " << dropped_received_since_report_ << " received message(s) not taken in time were dropped."
                  << due.note();
      dropped_received_since_report_ = 0;
    }
  }
  if (received_messages_.size() != before || dropped > 0) notify = message_notify_;
  lock.unlock();
  if (notify) notify();
}

void tcp_client::send(const std::string& message) {
  retry_start_if_due();
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    messages_to_send_.push_back(message + delimiter_);
    send_bytes_ += messages_to_send_.back().size();
    std::size_t dropped = 0;
    while (messages_to_send_.size() > max_send_messages_ ||
           (send_bytes_ > max_send_bytes_ && messages_to_send_.size() > 1)) {
      send_bytes_ -= messages_to_send_.front().size();
      messages_to_send_.pop_front();
      ++dropped;
    }
    if (dropped > 0) {
      dropped_messages_ += dropped;
      dropped_sent_since_report_ += dropped;
      if (auto due = send_overflow_throttle_.due()) {
        log_warning << log_module("network.tcp_client") << "tcp_client " << name_ << " [" << host_ << ":" << port_
                    << "] : " << dropped_sent_since_report_
                    << " queued message(s) could not be sent in time and were dropped." << due.note();
        dropped_sent_since_report_ = 0;
      }
    }
  }
  wake();
}

void tcp_client::take_messages(std::vector<std::string>& messages) {
  retry_start_if_due();
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  messages.assign(std::make_move_iterator(received_messages_.begin()),
                  std::make_move_iterator(received_messages_.end()));
  received_messages_.clear();
  received_bytes_ = 0;
}

std::vector<std::string> tcp_client::get_messages(bool take) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  std::vector<std::string> result(received_messages_.begin(), received_messages_.end());
  if (take) {
    received_messages_.clear();
    received_bytes_ = 0;
  }
  return result;
}

void tcp_client::set_max_received_bytes(std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  max_received_bytes_ = bytes;
}

void tcp_client::set_max_send_queue(std::size_t messages, std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  max_send_messages_ = messages;
  max_send_bytes_ = bytes;
}

std::uint64_t tcp_client::get_dropped_messages() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return dropped_messages_;
}

std::size_t tcp_client::get_received_bytes() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return received_bytes_;
}

void tcp_client::set_message_notify(std::function<void()> notify) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  message_notify_ = std::move(notify);
}

bool tcp_client::is_connected() {
  retry_start_if_due();
  {
    std::lock_guard<std::recursive_mutex> lock(connect_mutex_);
    if (is_connecting_) return false;
  }
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (!is_connected_) return false;
  // The keep-alive message carries the systems' own delimiter; a device that
  // speaks its own protocol (or no framing) would read it as a command.
  if (delimiter_ == tcp_message_delimiter) return client_socket_.is_valid();
  return client_socket_.is_valid_passive(timing::get_time_ms(), 0);
}

int tcp_client::pending_send_count() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return static_cast<int>(messages_to_send_.size());
}

bool tcp_client::is_connecting() const {
  std::lock_guard<std::recursive_mutex> lock(connect_mutex_);
  return is_connecting_;
}

bool tcp_client::is_connected_flag() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return is_connected_;
}

std::string tcp_client::get_remote_address() {
  if (is_connecting()) return std::string();
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return client_socket_.get_address();
}

void tcp_client::set_host(const std::string& host, bool force) {
  if (!force && is_connecting()) return;
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (host == host_) return;
  host_ = host;
  client_socket_.reopen();
  is_connected_ = false;
  wake();
}

void tcp_client::set_port(int port, bool force) {
  if (!force && is_connecting()) return;
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (port == port_) return;
  port_ = port;
  client_socket_.reopen();
  is_connected_ = false;
  wake();
}

void tcp_client::set_line_mode(bool on) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  line_mode_ = on;
}

void tcp_client::set_socket_mode(std::uint8_t mode) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  socket_mode_ = mode;
}

void tcp_client::set_tcp_no_delay(bool on) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  tcp_no_delay_ = on;
}

void tcp_client::set_max_failed_attempts(int attempts) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  max_failed_attempts_ = attempts;
}

void tcp_client::set_log_connection_failures(bool on) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  log_connection_failures_ = on;
}

void tcp_client::set_max_message_size(std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  max_message_size_ = bytes;
}

void tcp_client::set_max_received_messages(std::size_t limit) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  max_received_messages_ = limit;
}

void tcp_client::set_connect_failure_pause_ms(int ms) {
  client_socket_.set_failure_pause_ms(ms);
}

bool tcp_client::is_finished() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return is_finished_;
}

int tcp_client::get_failed_attempts() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return num_failed_attempts_;
}

void tcp_client::stop(bool wait) {
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    stop_requested_ = true;
    is_running_ = false;
  }
  start_pending_ = false;
  wake();
  // Waits for the end of the run (nothing when none was started).
  if (wait) thread::stop();
}

void tcp_client::restart() {
  stop(true);
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    num_failed_attempts_ = 0;
    is_connected_ = false;
    client_socket_.reopen();
    client_socket_.clear_lost();
    messages_to_send_.clear();
    send_bytes_ = 0;
    received_messages_.clear();
    received_bytes_ = 0;
    host_.clear();
    receive_buffer_.clear();
    is_running_ = false;
    is_finished_ = false;
    stop_requested_ = false;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(connect_mutex_);
    is_connecting_ = false;
  }
  launch();
}

// --- collector -----------------------------------------------------------------

tcp_client_garbage_collector::tcp_client_garbage_collector() {
  timer_.callback = [this] { collect(); };
  timer_.start_timer();
}

tcp_client_garbage_collector::~tcp_client_garbage_collector() {
  timing::scoped_timer duration("~tcp_client_garbage_collector()", 0);
  timer_.stop_timer();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (tcp_client* c : queue_) c->stop(false);  // all threads wind down together
  for (tcp_client* c : queue_) delete c;
  queue_.clear();
}

void tcp_client_garbage_collector::add(tcp_client* client) {
  if (!client) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  queue_.push_back(client);
}

std::size_t tcp_client_garbage_collector::queued() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return queue_.size();
}

void tcp_client_garbage_collector::collect() {
  tcp_client* client = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (queue_.empty()) return;
    client = queue_.front();
    queue_.pop_front();
  }
  for (int polls = 0; client->pending_send_count() > 0 && polls < 500; ++polls)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  delete client;
}

}  // namespace ulra::socket
