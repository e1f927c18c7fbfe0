#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/socket/tcp_server.h"
#include "ulra/timing/clock.h"

namespace ulra::socket {
namespace {

std::atomic<int> g_failing_thread_starts{0};
std::atomic<int> g_failing_accepts{0};

// Consumes one injected fault, if any is left.
bool take_fault(std::atomic<int>& faults) {
  int left = faults.load();
  while (left > 0)
    if (faults.compare_exchange_weak(left, left - 1)) return true;
  return false;
}

std::string peer_address_of(int handle) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return "?";
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  return text;
}

}  // namespace

void tcp_server::inject_faults(int thread_starts, int accepts) {
  g_failing_thread_starts = thread_starts;
  g_failing_accepts = accepts;
}

tcp_server::tcp_server(int port) : thread("tcp_server"), port_(port) {
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  timer_fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  server_socket_ = std::make_shared<socket_server>(port, SOMAXCONN, 1);
  start_tcp_server();
}

tcp_server::~tcp_server() {
  stop_tcp_server();
  close_all_connections();
  server_socket_.reset();
  if (wake_fd_ >= 0) ::close(wake_fd_);
  if (timer_fd_ >= 0) ::close(timer_fd_);
}

void tcp_server::wake() {
  if (wake_fd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

void tcp_server::start_tcp_server() {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (is_running_) {
    log_error << "tcp_server::start_tcp_server() : thread already running.";
    return;
  }
  stop_requested_ = false;
  bool started = false;
  if (!take_fault(g_failing_thread_starts)) {
    start();
    started = has_handle();
  }
  if (!started) {
    // Nobody serves the listener now: the owner's next call tries again.
    ++thread_start_failures_;
    next_start_ms_ = timing::get_time_ms() + start_retry_ms;
    start_pending_ = true;
    if (auto due = start_throttle_.due())
      log_error << log_module("network.tcp_server") << "TCP-server (" << port_
                << ") : its thread could not be started; retrying." << due.note();
    return;
  }
  start_pending_ = false;
  is_running_ = true;
}

void tcp_server::retry_start_if_due() {
  if (!start_pending_.load() || timing::get_time_ms() < next_start_ms_.load()) return;
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (!start_pending_.load() || is_running_) return;
  start_tcp_server();
}

void tcp_server::stop_tcp_server() {
  {
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    stop_requested_ = true;
    start_pending_ = false;
  }
  wake();
  // Waits for the end of the run, also of one that ended on an exception.
  stop();
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  is_running_ = false;
}

void tcp_server::set_port(int port) {
  {
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    if (port == port_) return;
  }
  restart(port);
}

void tcp_server::restart(int port) {
  stop_tcp_server();
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  close_all_connections();
  // The old listener closes first, so a restart on the same port can bind it.
  server_socket_.reset();
  server_socket_ = std::make_shared<socket_server>(port, SOMAXCONN, 1);
  port_ = port;
  start_tcp_server();
}

void tcp_server::execute(void*) {
  std::vector<pollfd> fds;
  std::vector<peer_socket*> polled;
  for (;;) {
    std::int64_t period, incomplete_timeout;
    std::size_t incomplete_min;
    std::shared_ptr<socket_server> listening;
    {
      std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
      if (stop_requested_) break;
      period = check_period_ms_;
      incomplete_timeout = incomplete_timeout_ms_;
      incomplete_min = incomplete_min_bytes_;
      listening = server_socket_;
    }
    std::int64_t now = timing::get_time_ms();
    // Drop the lost, then wait for the earliest of: an event, the next
    // check, a send deadline, an incomplete message's deadline.
    bool removed = false;
    {
      std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
      for (std::size_t i = 0; i < clients_.size();) {
        if (clients_[i] && clients_[i]->is_lost()) {
          i = remove_client(i);
          removed = true;
        } else {
          ++i;
        }
      }
      polled = clients_;
    }
    if (removed) update_client_addresses();
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
    std::int64_t deadline = none;
    if (period > 0) deadline = std::min(deadline, last_check_ms_ + period + 1);
    fds.clear();
    fds.push_back({wake_fd_, POLLIN, 0});
    const int listen_handle = listening ? listening->get_handle() : -1;
    const bool accepting = listen_handle >= 0 && now >= accept_paused_until_ms_;
    fds.push_back({accepting ? listen_handle : -1, POLLIN, 0});
    if (!accepting && listen_handle >= 0) deadline = std::min(deadline, accept_paused_until_ms_);
    for (peer_socket* c : polled) {
      short events = 0;
      // A client whose stream has ended has nothing more to read; one that
      // is at its size limit is dropped by its own read.
      if (!c->is_peer_closed()) events |= POLLIN;
      if (c->wants_write()) {
        events |= POLLOUT;
        const std::int64_t d = c->send_deadline_ms();
        if (d >= 0) deadline = std::min(deadline, d);
      }
      const std::int64_t since = c->incomplete_since_ms();
      if (since >= 0 && c->incomplete_size() > incomplete_min)
        deadline = std::min(deadline, since + incomplete_timeout + 1);
      fds.push_back({c->get_handle(), events, 0});
    }
    // The next deadline is kept on a timer descriptor and poll() itself
    // waits without a time-out: a poll() with a time-out is woken measurably
    // later on virtual machines (the scheduler keeps such a sleeper on its
    // own CPU instead of waking it next to the sender). Waits are at most a
    // second, so a clock that jumps (a test's manual clock) is seen in time.
    const std::int64_t wait = deadline == none ? -1 : std::clamp<std::int64_t>(deadline - now, 0, 1000);
    int timeout = -1;
    if (wake_fd_ < 0) {
      timeout = wait < 0 ? 10 : static_cast<int>(std::min<std::int64_t>(wait, 10));  // no wake-up: look often
    } else if (timer_fd_ < 0) {
      timeout = static_cast<int>(wait);
    } else {
      if (deadline != armed_deadline_ms_) {
        itimerspec spec{};  // all zero: disarmed
        if (wait >= 0) {
          spec.it_value.tv_sec = static_cast<time_t>(wait / 1000);
          spec.it_value.tv_nsec = static_cast<long>((wait % 1000) * 1'000'000 + 1);  // 0 would disarm
        }
        ::timerfd_settime(timer_fd_, 0, &spec, nullptr);
        armed_deadline_ms_ = deadline;
      }
      fds.push_back({timer_fd_, POLLIN, 0});
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (timer_fd_ >= 0 && ready > 0 && (fds.back().fd == timer_fd_) && (fds.back().revents & POLLIN)) {
      std::uint64_t expirations;
      [[maybe_unused]] const ssize_t n = ::read(timer_fd_, &expirations, sizeof expirations);
      armed_deadline_ms_ = -1;  // expired: armed again on the next pass
    }
    now = timing::get_time_ms();
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      std::uint64_t count;
      [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) accept_new_clients(now);
    bool gathered = false;
    for (std::size_t i = 0; ready > 0 && i < polled.size(); ++i) {
      const short revents = fds[i + 2].revents;
      if (revents == 0) continue;
      peer_socket* c = polled[i];
      if ((revents & POLLIN) && read_client(c, now)) gathered = true;
      if (revents & POLLOUT) c->flush(now);
      if ((revents & (POLLERR | POLLNVAL)) || ((revents & POLLHUP) && !(revents & POLLIN))) {
        c->mark_lost(wsa_econnreset);
      }
    }
    if (gathered) {
      std::function<void()> notify;
      {
        std::lock_guard<std::mutex> lock(notify_mutex_);
        notify = message_notify_;
      }
      if (notify) notify();
    }
    // Send deadlines: a packet that could not go out in time ends its client.
    for (peer_socket* c : polled) {
      const std::int64_t d = c->send_deadline_ms();
      if (d >= 0 && now >= d) c->flush(now);
    }
    check_clients(now);
  }
}

std::size_t tcp_server::held_bytes() const {
  std::lock_guard<std::recursive_mutex> lock(messages_mutex_);
  return gathered_bytes_ + incomplete_bytes_.load();
}

// Drops the oldest gathered messages until `wanted` more bytes fit; returns
// whether any room is left.
bool tcp_server::make_room(std::size_t wanted) {
  std::size_t dropped = 0;
  bool room;
  {
    std::lock_guard<std::recursive_mutex> lock(messages_mutex_);
    const std::size_t incomplete = incomplete_bytes_.load();
    while (!messages_.empty() && gathered_bytes_ + incomplete + wanted > max_held_bytes_) {
      gathered_bytes_ -= messages_.front().size();
      messages_.pop_front();
      ++dropped;
    }
    room = gathered_bytes_ + incomplete < max_held_bytes_;
  }
  note_dropped(dropped);
  return room;
}

// Counts gathered messages dropped unread and reports them, with those
// dropped since the last report, at most once per 5 s.
void tcp_server::note_dropped(std::size_t dropped) {
  if (dropped == 0) return;
  std::size_t count = 0;
  timing::report_throttle::decision due;
  {
    std::lock_guard<std::recursive_mutex> lock(messages_mutex_);
    messages_dropped_ += dropped;
    dropped_since_report_ += dropped;
    due = overflow_throttle_.due();
    if (!due) return;
    count = dropped_since_report_;
    dropped_since_report_ = 0;
  }
  log_warning << log_module("network.tcp_server") << "TCP-server (" << port_ << ") : " << count
              << " messages not taken in time were dropped." << due.note();
}

bool tcp_server::read_client(peer_socket* c, std::int64_t now) {
  if (c->is_lost()) return false;
  const std::size_t want = std::min(peer_socket::read_piece, c->read_allowance());
  if (want > 0 && !make_room(want)) {
    // Incomplete messages alone fill the server: the largest one goes.
    std::size_t limit;
    {
      std::lock_guard<std::recursive_mutex> lock(messages_mutex_);
      limit = max_held_bytes_;
    }
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    peer_socket* largest = nullptr;
    for (peer_socket* p : clients_)
      if (p && !p->is_lost() && (!largest || p->incomplete_size() > largest->incomplete_size())) largest = p;
    if (largest && largest->incomplete_size() > 0) {
      log_warning << log_module("network.tcp_server") << "TCP-server (" << port_ << ") : holding " << held_bytes()
                  << " bytes (limit " << limit << "); dropping client " << largest->get_address()
                  << " with an incomplete message of " << largest->incomplete_size() << " bytes.";
      largest->mark_lost(wsa_econnaborted);
      ++connections_dropped_;
    }
    return false;
  }
  std::size_t room;
  {
    std::lock_guard<std::recursive_mutex> lock(messages_mutex_);
    const std::size_t held = gathered_bytes_ + incomplete_bytes_.load();
    room = held < max_held_bytes_ ? max_held_bytes_ - held : 0;
  }
  const std::size_t before = c->incomplete_size();
  const std::size_t got = c->receive(std::min(want, room), now);
  const std::size_t after = c->incomplete_size();
  if (got > 0 && c->is_lost()) ++connections_dropped_;  // dropped at its size limit
  std::vector<std::string> received = c->take_received();
  std::size_t dropped = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(messages_mutex_);
    incomplete_bytes_ += after;
    incomplete_bytes_ -= before;
    messages_received_ += received.size();
    for (std::string& m : received) {
      gathered_bytes_ += m.size();
      messages_.push_back(std::move(m));
    }
    while (messages_.size() > max_gathered_messages_) {
      gathered_bytes_ -= messages_.front().size();
      messages_.pop_front();
      ++dropped;
    }
    const std::size_t held = gathered_bytes_ + incomplete_bytes_.load();
    if (held > peak_bytes_held_.load()) peak_bytes_held_ = held;
  }
  note_dropped(dropped);
  return !received.empty();
}

void tcp_server::check_clients(std::int64_t now) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  const std::int64_t period = check_period_ms_;
  bool removed = false;
  // Incomplete messages: a client that keeps a line open (a byte now and
  // then, or half a message and silence) ends its connection.
  for (std::size_t i = 0; i < clients_.size();) {
    peer_socket* c = clients_[i];
    const std::int64_t since = c ? c->incomplete_since_ms() : -1;
    if (c && since >= 0 && now - since > incomplete_timeout_ms_ && c->incomplete_size() > incomplete_min_bytes_) {
      log_warning << log_module("network.tcp_server") << "TCP-server (" << port_ << ") : client " << c->get_address()
                  << " has kept an incomplete message of " << c->incomplete_size() << " bytes for more than "
                  << incomplete_timeout_ms_ << " ms. Dropping the connection.";
      ++connections_dropped_;
      i = remove_client(i);
      removed = true;
    } else {
      ++i;
    }
  }
  if (period > 0 && now - last_check_ms_ > period) {
    const bool probe = probes_clients();
    for (std::size_t i = 0; i < clients_.size();) {
      peer_socket* c = clients_[i];
      // A client whose end of the stream was seen a whole period ago is
      // gone or half-closed: nothing more can come from it.
      const std::int64_t closed = c ? c->peer_closed_ms() : -1;
      bool valid = c && !c->is_lost() && !(closed >= 0 && now - closed > period);
      if (valid && probe) valid = c->probe(now);
      if (!valid) {
        i = remove_client(i);
        removed = true;
      } else {
        ++i;
      }
    }
    last_check_ms_ = now;
  }
  if (removed) update_client_addresses();
}

bool tcp_server::probes_clients() const {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  // The keep-alive message always carries the systems' own delimiter; a
  // client that splits on anything else would read it as part of its data.
  return delimiter_ == tcp_message_delimiter;
}

void tcp_server::refuse(int handle) {
  ++connections_refused_;
  const std::string address = peer_address_of(handle);
  ::close(handle);
  if (auto due = refusal_throttle_.due())
    log_warning << log_module("network.tcp_server") << "TCP-server (" << port_ << ") : refused a connection from "
                << address << ": " << max_connections_ << " clients are connected (the limit). "
                << connections_refused_.load() << " connection(s) refused so far." << due.note();
}

void tcp_server::accept_new_clients(std::int64_t now) {
  std::shared_ptr<socket_server> listening;
  {
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    listening = server_socket_;
  }
  if (!listening) return;
  // A bounded number per wake-up, so a connection storm cannot starve the
  // clients already served.
  bool accepted = false;
  for (int n = 0; n < 64; ++n) {
    int handle;
    int code = 0;
    if (take_fault(g_failing_accepts)) {
      handle = -1;
      code = wsa_emfile;
    } else {
      std::lock_guard<std::recursive_mutex> socket_lock(listening->get_mutex());
      handle = listening->accept_handle();
      if (handle < 0) code = socket::get_last_error();
    }
    if (handle < 0) {
      if (code == wsa_ewouldblock || code == wsa_econnaborted || code == wsa_eintr) break;
      // Out of descriptors or memory: the pending connection stays queued;
      // the listener rests a moment so the loop does not spin on it.
      ++accept_failures_;
      accept_paused_until_ms_ = now + accept_retry_ms;
      if (auto due = accept_throttle_.due())
        log_error << log_module("network.tcp_server") << "TCP-server (" << port_
                  << ") : accepting a connection failed with error : " << socket::get_error_name(code) << "; retrying."
                  << due.note();
      break;
    }
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    if (static_cast<int>(clients_.size()) >= max_connections_) {
      refuse(handle);
      continue;
    }
    auto* peer = new peer_socket(handle);
    if (tcp_no_delay_) peer->enable_tcp_no_delay(true);
    peer->set_receive_buffer_size(65535);
    peer->set_send_buffer_size(65535);
    peer->set_max_queued_messages(max_queued_messages_);
    peer->set_max_queued_bytes(max_queued_bytes_);
    peer->set_max_message_size(max_message_size_);
    peer->set_delimiter(delimiter_);
    peer->set_wake([this] { wake(); });
    log_info << "TCP-server  (" << port_ << ") - accepts new client " << peer->get_address()
             << " - MAX_SND_BUFFER_SIZE : " << peer->get_send_buffer_size()
             << " - MAX_RCV_BUFFER_SIZE : " << peer->get_receive_buffer_size();
    clients_.push_back(peer);
    accepted = true;
  }
  if (accepted) update_client_addresses();
}

std::size_t tcp_server::remove_client(std::size_t position) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (position >= clients_.size()) return position;
  peer_socket* c = clients_[position];
  if (ULRA_ASSERT(c != nullptr)) {
    const std::size_t incomplete = c->incomplete_size();
    {
      std::lock_guard<std::recursive_mutex> messages_lock(messages_mutex_);
      incomplete_bytes_ -= std::min(incomplete, incomplete_bytes_.load());
    }
    log_info << "TCP_server : Client \"" << c->get_address() << "\" is shutting down - ";
    delete c;
    log_info << "done\n";
  }
  clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(position));
  return position;
}

void tcp_server::close_all_connections() {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  log_info << "TCP-server (" << port_ << "): closing all connections ";
  for (peer_socket* c : clients_) {
    if (!c) continue;
    log_info << "TCP_server : Client \"" << c->get_address() << "\" is shutting down - ";
    delete c;
    log_info << "done\n";
  }
  clients_.clear();
  incomplete_bytes_ = 0;
  update_client_addresses();
}

void tcp_server::update_client_addresses() {
  std::vector<std::string> addresses;
  {
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    for (peer_socket* c : clients_)
      if (c) addresses.push_back(c->get_address());
  }
  std::lock_guard<std::recursive_mutex> lock(addresses_mutex_);
  client_addresses_.swap(addresses);
}

void tcp_server::send_to_all(const std::string& message) {
  retry_start_if_due();
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (clients_.empty()) return;
  auto p = std::make_shared<const std::string>(message + delimiter_);
  for (peer_socket* c : clients_)
    if (c) c->send_packet(p);
}

void tcp_server::send_to(const std::string& message, const std::string& address) {
  retry_start_if_due();
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  for (peer_socket* c : clients_) {
    if (c && c->get_address() == address) {
      c->send_packet(std::make_shared<const std::string>(message + delimiter_));
      return;
    }
  }
}

std::vector<std::string> tcp_server::take_messages() {
  retry_start_if_due();
  std::deque<std::string> taken;
  bool was_full;
  {
    std::lock_guard<std::recursive_mutex> lock(messages_mutex_);
    was_full = gathered_bytes_ + incomplete_bytes_.load() >= max_held_bytes_;
    taken.swap(messages_);
    gathered_bytes_ = 0;
  }
  // Reading stopped while the server was full: it may read again.
  if (was_full) wake();
  return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

std::vector<std::string> tcp_server::get_client_addresses() const {
  std::lock_guard<std::recursive_mutex> lock(addresses_mutex_);
  return client_addresses_;
}

int tcp_server::get_num_clients() const {
  const_cast<tcp_server*>(this)->retry_start_if_due();
  std::lock_guard<std::recursive_mutex> lock(addresses_mutex_);
  return static_cast<int>(client_addresses_.size());
}

int tcp_server::get_max_send_queue_length() const {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  std::size_t longest = 0;
  for (peer_socket* c : clients_)
    if (c) longest = std::max(longest, c->send_queue_length());
  return static_cast<int>(longest);
}

tcp_server::counters tcp_server::get_counters() const {
  counters out;
  out.bytes_held = held_bytes();
  out.peak_bytes_held = peak_bytes_held_.load();
  out.messages_received = messages_received_.load();
  out.messages_dropped = messages_dropped_.load();
  out.connections_refused = connections_refused_.load();
  out.connections_dropped = connections_dropped_.load();
  out.accept_failures = accept_failures_.load();
  out.thread_start_failures = thread_start_failures_.load();
  return out;
}

void tcp_server::set_message_notify(std::function<void()> notify) {
  std::lock_guard<std::mutex> lock(notify_mutex_);
  message_notify_ = std::move(notify);
}

void tcp_server::set_delimiter(const std::string& delimiter) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  delimiter_ = delimiter;
  for (peer_socket* c : clients_)
    if (c) c->set_delimiter(delimiter);
}

void tcp_server::set_max_queued_messages(int limit) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  max_queued_messages_ = limit;
  for (peer_socket* c : clients_)
    if (c) c->set_max_queued_messages(limit);
}

void tcp_server::set_max_queued_bytes(std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  max_queued_bytes_ = bytes;
  for (peer_socket* c : clients_)
    if (c) c->set_max_queued_bytes(bytes);
}

void tcp_server::set_check_period(std::int64_t ms) {
  {
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    check_period_ms_ = ms;
  }
  wake();
}

void tcp_server::set_tcp_no_delay(bool on) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  tcp_no_delay_ = on;
}

void tcp_server::set_max_message_size(std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  max_message_size_ = bytes;
  for (peer_socket* c : clients_)
    if (c) c->set_max_message_size(bytes);
}

void tcp_server::set_max_gathered_messages(std::size_t limit) {
  std::lock_guard<std::recursive_mutex> lock(messages_mutex_);
  max_gathered_messages_ = limit;
}

void tcp_server::set_max_held_bytes(std::size_t bytes) {
  {
    std::lock_guard<std::recursive_mutex> lock(messages_mutex_);
    max_held_bytes_ = bytes;
  }
  wake();
}

void tcp_server::set_max_connections(int limit) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  max_connections_ = limit;
}

void tcp_server::set_incomplete_limits(std::int64_t timeout_ms, std::size_t min_bytes) {
  {
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    incomplete_timeout_ms_ = timeout_ms;
    incomplete_min_bytes_ = min_bytes;
  }
  wake();
}

int tcp_server::get_port() const {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (port_ == 0 && server_socket_) return server_socket_->get_local_port();
  return port_;
}

}  // namespace ulra::socket
