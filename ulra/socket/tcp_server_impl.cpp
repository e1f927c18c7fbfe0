#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/socket/tcp_server.h"
#include "ulra/timing/clock.h"

namespace ulra::socket {

tcp_server::tcp_server(int port) : thread("tcp_server"), port_(port) {
  server_socket_ = std::make_shared<socket_server>(port, SOMAXCONN, 1);
  start_tcp_server();
}

tcp_server::~tcp_server() {
  stop_tcp_server();
  close_all_connections();
  server_socket_.reset();
}

void tcp_server::start_tcp_server() {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (is_running_) {
    log_error << "tcp_server::start_tcp_server() : thread already running.";
    return;
  }
  is_running_ = true;
  stop_requested_ = false;
  start();
}

void tcp_server::stop_tcp_server() {
  {
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    stop_requested_ = true;
  }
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
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
      if (stop_requested_) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::int64_t now = timing::get_time_ms();
    accept_new_client();
    check_clients(now);
    update_client_addresses();
    {
      std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
      for (std::size_t i = 0; i < clients_.size();) {
        if (clients_[i] && clients_[i]->is_lost())
          i = remove_client(i);
        else
          ++i;
      }
    }
    collect_messages();
  }
}

void tcp_server::check_clients(std::int64_t now) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (check_period_ms_ <= 0 || now - last_check_ms_ <= check_period_ms_) return;
  const bool probe = probes_clients();
  for (std::size_t i = 0; i < clients_.size();) {
    peer_socket* c = clients_[i];
    const bool valid = c && (probe ? c->is_valid() : c->is_valid_passive(now, check_period_ms_));
    if (!valid)
      i = remove_client(i);
    else
      ++i;
  }
  last_check_ms_ = now;
}

bool tcp_server::probes_clients() const {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  // The keep-alive message always carries the systems' own delimiter; a
  // client that splits on anything else would read it as part of its data.
  return delimiter_ == tcp_message_delimiter;
}

void tcp_server::accept_new_client() {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  std::shared_ptr<socket_server> listening = server_socket_;
  if (!listening) return;
  peer_socket* peer = nullptr;
  {
    std::lock_guard<std::recursive_mutex> socket_lock(listening->get_mutex());
    const int handle = listening->accept_handle();
    if (handle < 0) return;
    peer = new peer_socket(handle);
  }
  if (tcp_no_delay_) peer->enable_tcp_no_delay(true);
  peer->set_receive_buffer_size(65535);
  peer->set_send_buffer_size(65535);
  peer->set_max_queued_messages(max_queued_messages_);
  peer->set_max_message_size(max_message_size_);
  peer->set_delimiter(delimiter_);
  log_info << "TCP-server  (" << port_ << ") - accepts new client " << peer->get_address()
           << " - MAX_SND_BUFFER_SIZE : " << peer->get_send_buffer_size()
           << " - MAX_RCV_BUFFER_SIZE : " << peer->get_receive_buffer_size();
  peer->set_socket_mode(1);
  clients_.push_back(peer);
}

std::size_t tcp_server::remove_client(std::size_t position) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (position >= clients_.size()) return position;
  peer_socket* c = clients_[position];
  if (ULRA_ASSERT(c != nullptr)) {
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
}

void tcp_server::collect_messages() {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  std::lock_guard<std::recursive_mutex> messages_lock(messages_mutex_);
  for (peer_socket* c : clients_) {
    if (!c) continue;
    for (std::string& m : c->take_received()) messages_.push_back(std::move(m));
  }
  if (messages_.size() > max_gathered_messages_) {
    const std::size_t dropped = messages_.size() - max_gathered_messages_;
    messages_.erase(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(dropped));
    const std::int64_t now = timing::get_time_ms();
    if (now - last_overflow_log_ms_ > 4999) {
      last_overflow_log_ms_ = now;
      log_warning << log_module("network.tcp_server") << "TCP-server (" << port_ << ") : " << dropped
                  << " messages not taken in time were dropped."
                  << "\n(Note: This issue may have been triggered several times.)";
    }
  }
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
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (clients_.empty()) return;
  auto p = std::make_shared<const std::string>(message + delimiter_);
  for (peer_socket* c : clients_)
    if (c) c->send_packet(p);
}

void tcp_server::send_to(const std::string& message, const std::string& address) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  for (peer_socket* c : clients_) {
    if (c && c->get_address() == address) {
      c->send_packet(std::make_shared<const std::string>(message + delimiter_));
      return;
    }
  }
}

std::vector<std::string> tcp_server::take_messages() {
  std::deque<std::string> taken;
  {
    std::lock_guard<std::recursive_mutex> lock(messages_mutex_);
    taken.swap(messages_);
  }
  return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

std::vector<std::string> tcp_server::get_client_addresses() const {
  std::lock_guard<std::recursive_mutex> lock(addresses_mutex_);
  return client_addresses_;
}

int tcp_server::get_num_clients() const {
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

void tcp_server::set_check_period(std::int64_t ms) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  check_period_ms_ = ms;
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

int tcp_server::get_port() const {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (port_ == 0 && server_socket_) return server_socket_->get_local_port();
  return port_;
}

}  // namespace ulra::socket
