#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ulra/config_singleton.h"
#include "ulra/log_stream.h"
#include "ulra/socket/ipv4_text.h"
#include "ulra/socket/network_adapter.h"
#include "ulra/socket/network_communication.h"
#include "ulra/socket/socket_udp.h"
#include "ulra/socket/tcp_client.h"
#include "ulra/socket/tcp_server.h"
#include "ulra/system/computer_info.h"
#include "ulra/timing/clock.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {

namespace {

const char* const module_name = "network.communication";
const char* const repeat_note = "\n(Note: This issue may have been triggered several times.)";

// "failed to find a network adapter" is reported once per 5 s per process.
timing::report_throttle g_adapter_throttle{5000};

bool is_loopback(const std::string& address) {
  return string_utils::is_ipv4_address(address) && (string_utils::ipv4_to_uint32(address) >> 24) == 127;
}

template <class F>
void guarded(const char* operation, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    log_error << "Exception during network_communication::" << operation << "() : " << e.what();
  } catch (...) {
    log_error << "Exception during network_communication::" << operation << "()";
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and control

void network_communication::loop_signal::signal_messages() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    messages = true;
  }
  changed.notify_one();
}

std::unique_ptr<tcp_server> network_communication::make_peer_server(int port) {
  auto server = std::make_unique<tcp_server>(port);
  server->set_max_held_bytes(options_.server_max_held_bytes);
  server->set_max_connections(options_.server_max_connections);
  server->set_message_notify([signal = loop_signal_] { signal->signal_messages(); });
  server->set_max_queued_messages(100);
  // Peers send nothing but keep-alive probes to this server.
  server->set_max_message_size(max_peer_message_size);
  server->set_max_gathered_messages(max_received_messages);
  return server;
}

std::unique_ptr<tcp_server> network_communication::make_show_control_server(int port) {
  auto server = std::make_unique<tcp_server>(port);
  server->set_max_held_bytes(options_.server_max_held_bytes);
  server->set_max_connections(options_.server_max_connections);
  // Show-control clients speak newline-delimited text: the server never
  // writes the systems' keep-alive probe into their streams.
  server->set_delimiter("\n");
  server->set_check_period(1000);
  server->set_max_message_size(max_show_control_message_size);
  server->set_max_gathered_messages(max_received_messages);
  return server;
}

network_communication::network_communication(int multicast_port, network_communication_options options)
    : thread("network_communication"), options_(std::move(options)), multicast_port_(multicast_port) {
  own_name_ = host_key(options_.own_name.empty() ? system::get_computer_name() : options_.own_name);
  udp_show_control_port_ = options_.show_control_port;
  assistant_socket_ = std::make_unique<socket_udp>(1);
  assistant_socket_->set_socket_shared(true);
  show_control_server_ = make_show_control_server(options_.show_control_port);
  peer_server_ = make_peer_server(options_.peer_port);
  create_udp_sockets();
  load_config();
  network_adapter adapter;
  if (find_adapter(0, adapter)) {
    set_network_id(adapter.network_);
    register_host(own_name_, adapter.ip_, own_name_);
  }
}

network_communication::~network_communication() {
  timing::high_precision_timer timer;
  timer.start();
  {
    timing::scoped_timer scoped("network_com::destructor", 0);
    log_info << "Network Communication V3 : shutting down\n";
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex_);
      stop_requested_ = true;
      running_ = false;
    }
    wake_.notify_all();
    {
      std::lock_guard<std::mutex> lock(loop_signal_->mutex);
      loop_signal_->stop = true;
    }
    loop_signal_->changed.notify_all();
    // Waits for the end of the loop (also when the thread had not reached
    // it yet, or ended early on an exception).
    if (launched_) stop();
    log_info << "Network Communication V3 : closing all TCP connection\n";
    {
      std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
      for (auto& [host, client] : clients_) client->stop(false);
      for (auto& [host, client] : clients_) delete client;
      clients_.clear();
    }
    log_info << "Network Communication V3 : TCP connection closed\n";
    timer.stop();
    std::ostringstream report;
    report << "network_com::destructor duration: " << timer.get_elapsed_ms() / 1000.0 << " sec\n";
    log_info << report.str();
  }
  // The sockets and servers go with the members.
}

void network_communication::set_enabled(bool enabled) {
  bool launch = false;
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    if (!launched_) {
      launched_ = true;
      finished_ = false;
      launch = true;
    }
  }
  if (launch) {
    start();
    if (!has_handle()) {
      // The thread base has reported it; the owner's next call tries again.
      std::lock_guard<std::recursive_mutex> lock(state_mutex_);
      launched_ = false;
      finished_ = true;
      enabled_.store(enabled);
      return;
    }
    // Give the thread the moment to read the settings it starts with.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    std::unique_lock<std::recursive_mutex> lock(state_mutex_);
    wake_.wait_until(lock, limit, [this] { return started_; });
  }
  enabled_.store(enabled);
}

bool network_communication::is_started() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return started_;
}

std::uint32_t network_communication::get_network_id() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return network_id_;
}

void network_communication::set_tcp_port(int port, bool keep_clients) {
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    tcp_port_ = port;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(server_mutex_);
    peer_server_->set_port(port);
  }
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  if (keep_clients) {
    for (auto& [host, client] : clients_) client->set_port(port, false);
  } else {
    for (auto& [host, client] : clients_) tcp_client_garbage_collector::instance()->add(client);
    clients_.clear();
  }
}

void network_communication::set_show_control_port(int port) {
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    udp_show_control_port_ = port;
  }
  std::lock_guard<std::recursive_mutex> lock(server_mutex_);
  show_control_server_->set_port(port);
}

int network_communication::get_tcp_port() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return tcp_port_;
}

int network_communication::get_udp_port() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return udp_port_;
}

void network_communication::set_udp_port(int port) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  udp_port_ = port;
}

int network_communication::get_show_control_port() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return udp_show_control_port_;
}

std::string network_communication::get_own_name() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return own_name_;
}

std::string network_communication::get_own_ip() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return own_ip_;
}

// ---------------------------------------------------------------------------
// Host list

void network_communication::add_host(const std::string& name) {
  const std::string key = host_key(name);
  if (!is_valid_host_name(key)) {
    log_error << log_module(module_name) << "network_communication : \"" << key.substr(0, 64)
              << "\" is not a valid host name and is not added.";
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (std::find(hosts_list_.begin(), hosts_list_.end(), key) != hosts_list_.end()) return;
  if (hosts_list_.size() >= max_hosts) {
    log_error << log_module(module_name) << "network_communication : the host list is full (" << max_hosts << "); "
              << key << " is not added.";
    return;
  }
  hosts_list_.push_back(key);
  notify_hosts_changed();
}

void network_communication::add_host_quietly(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (std::find(hosts_list_.begin(), hosts_list_.end(), key) == hosts_list_.end()) hosts_list_.push_back(key);
}

void network_communication::remove_host(const std::string& name) {
  const std::string key = host_key(name);
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  const auto it = std::find(hosts_list_.begin(), hosts_list_.end(), key);
  if (it == hosts_list_.end()) return;
  hosts_list_.erase(it);
  notify_hosts_changed();
}

void network_communication::clear_hosts() {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  hosts_list_.clear();
  notify_hosts_changed();
}

std::vector<std::string> network_communication::get_hosts() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return hosts_list_;
}

std::vector<std::string> network_communication::get_connected_from() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return paused_.load() ? std::vector<std::string>() : connected_from_;
}

std::vector<std::string> network_communication::get_connected_to() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return paused_.load() ? std::vector<std::string>() : connected_to_;
}

void network_communication::evict_stale_registrations() {
  // Only hosts that are neither listed nor seen lately make room.
  for (auto it = host_ips_.begin(); it != host_ips_.end() && host_ips_.size() >= max_registered_hosts;) {
    const std::string& name = it->first;
    if (last_seen_.count(name) || name == own_name_ ||
        std::find(hosts_list_.begin(), hosts_list_.end(), name) != hosts_list_.end()) {
      ++it;
      continue;
    }
    const auto by_ip = host_names_.find(it->second);
    if (by_ip != host_names_.end() && by_ip->second == name) host_names_.erase(by_ip);
    display_names_.erase(name);
    it = host_ips_.erase(it);
  }
}

void network_communication::register_host(const std::string& name, const std::string& address,
                                          const std::string& display_name) {
  const std::string key = host_key(name);
  if (!is_valid_host_name(key) || !string_utils::is_ipv4_address(address) ||
      display_name.size() > max_host_name_length) {
    log_error << log_module(module_name) << "network_communication : the host \"" << key.substr(0, 64) << "\" at \""
              << address.substr(0, 64) << "\" is refused.";
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (!host_ips_.count(key) && host_ips_.size() >= max_registered_hosts) {
    evict_stale_registrations();
    if (host_ips_.size() >= max_registered_hosts) {
      log_error << log_module(module_name) << "network_communication : too many registered hosts; " << key
                << " is refused.";
      return;
    }
  }
  host_ips_[key] = address;
  host_names_[address] = key;
  display_names_[key] = display_name;
  last_seen_[key] = timing::get_time_ms();
}

std::vector<std::string> network_communication::get_seen_hosts() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  std::vector<std::string> out;
  for (const auto& [name, time] : last_seen_) out.push_back(name);
  return out;
}

std::string network_communication::get_host_ip(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  const auto it = host_ips_.find(host_key(name));
  return it == host_ips_.end() ? std::string() : it->second;
}

std::string network_communication::get_display_name(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  const auto it = display_names_.find(name);
  return it == display_names_.end() ? name : it->second;
}

std::string network_communication::get_display_name_of_ip(const std::string& address) const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  const auto host = host_names_.find(address);
  if (host == host_names_.end()) return address;
  const auto display = display_names_.find(host->second);
  return display == display_names_.end() ? host->second : display->second;
}

std::vector<host_state> network_communication::get_host_states() const {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  std::vector<host_state> states;
  for (const std::string& host : hosts_list_) {
    host_state s;
    s.name = host;
    s.address = get_host_ip(host);
    const bool to = std::find(connected_to_.begin(), connected_to_.end(), host) != connected_to_.end();
    const bool from = std::find(connected_from_.begin(), connected_from_.end(), host) != connected_from_.end();
    s.unreachable = host != own_name_ && !(to && from);
    states.push_back(std::move(s));
  }
  return states;
}

void network_communication::notify_hosts_changed() {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  const std::vector<host_state> states = get_host_states();
  host_states_changed_.emit(own_name_, states);
  hosts_changed_.emit();
}

// ---------------------------------------------------------------------------
// Typed messages

void network_communication::set_message_handler(std::uint32_t type, typed_message_dispatcher::handler handler) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  dispatcher_.set_handler(type, std::move(handler));
}

void network_communication::remove_message_handler(std::uint32_t type) {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  dispatcher_.remove_handler(type);
}

void network_communication::send_message(std::uint32_t type, const std::string& payload) {
  if (paused_.load()) return;
  const std::string message = build_typed_message(type, payload);
  std::lock_guard<std::recursive_mutex> lock(server_mutex_);
  peer_server_->send_to_all(message);
}

void network_communication::send_to_peers(const std::string& text) {
  if (paused_.load()) return;
  std::lock_guard<std::recursive_mutex> lock(server_mutex_);
  peer_server_->send_to_all(text);
}

std::vector<std::string> network_communication::get_unhandled_messages() {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  dispatch_messages();
  return dispatcher_.take_unhandled();
}

// ---------------------------------------------------------------------------
// The thread

void network_communication::pre_execute() {
  load_config();
  update_clients();
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    started_ = true;
  }
  wake_.notify_all();
}

void network_communication::execute(void*) {
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    if (stop_requested_) {
      finished_ = true;
      return;
    }
    running_ = true;
  }
  auto next_pass = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex_);
      if (!running_) {
        finished_ = true;
        return;
      }
    }
    // The period is the longest wait: received messages (signalled by the
    // servers and clients) and the destructor cut it short.
    bool messages = false;
    {
      std::unique_lock<std::mutex> lock(loop_signal_->mutex);
      loop_signal_->changed.wait_until(lock, next_pass,
                                       [this] { return loop_signal_->messages || loop_signal_->stop; });
      messages = loop_signal_->messages;
      loop_signal_->messages = false;
    }
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex_);
      if (!running_) {
        finished_ = true;
        return;
      }
    }
    const bool working = enabled_.load() && !paused_.load();
    const auto now = std::chrono::steady_clock::now();
    if (now >= next_pass) {
      next_pass = now + std::chrono::milliseconds(loop_period_ms_);
      if (working) {
        update_clients();
        update_connection_lists();
        dispatch_messages();
        drain_peer_server();
        expire_last_seen();
        continue;
      }
    } else if (!messages) {
      continue;
    }
    if (working) {
      dispatch_messages();
    } else {
      // A paused or disabled hub holds nothing for anybody: what arrives is
      // discarded as it comes.
      discard_client_messages();
    }
    drain_peer_server();
  }
}

void network_communication::discard_client_messages() {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  for (auto& [host, client] : clients_) {
    std::vector<std::string> messages;
    client->take_messages(messages);
    discarded_messages_ += messages.size();
  }
}

tcp_server::counters network_communication::get_peer_server_counters() const {
  std::lock_guard<std::recursive_mutex> lock(server_mutex_);
  return peer_server_->get_counters();
}

tcp_server::counters network_communication::get_show_control_counters() const {
  std::lock_guard<std::recursive_mutex> lock(server_mutex_);
  return show_control_server_->get_counters();
}

void network_communication::update_clients() {
  std::vector<std::string> hosts;
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    hosts = hosts_list_;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) {
      if (std::find(hosts.begin(), hosts.end(), it->first) == hosts.end()) {
        tcp_client_garbage_collector::instance()->add(it->second);
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const std::string& host : hosts) {
    int port = 0;
    std::string own;
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex_);
      if (!enabled_.load() || !running_) return;
      port = tcp_port_;
      own = own_name_;
    }
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    const std::string address = get_host_ip(host);
    if (host == own || address.empty() || clients_.count(host)) continue;
    auto* client = new tcp_client(address, port, tcp_message_delimiter, "network_communication::update_clients");
    client->set_line_mode(false);
    client->set_message_notify([signal = loop_signal_] { signal->signal_messages(); });
    client->set_max_message_size(max_typed_message_size);
    client->set_max_received_messages(max_received_messages);
    clients_[host] = client;
  }
}

void network_communication::update_connection_lists() {
  std::vector<std::string> from;
  {
    std::lock_guard<std::recursive_mutex> lock(server_mutex_);
    const std::vector<std::string> addresses = peer_server_->get_client_addresses();
    std::lock_guard<std::recursive_mutex> state(state_mutex_);
    for (const std::string& address : addresses) {
      const auto it = host_names_.find(address);
      if (it != host_names_.end()) from.push_back(it->second);
    }
  }
  std::vector<std::string> to;
  {
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    for (auto& [host, client] : clients_) {
      {
        std::lock_guard<std::recursive_mutex> state(state_mutex_);
        if (!enabled_.load() || !running_) return;
      }
      if (client->is_connected()) to.push_back(host_key(host));
    }
  }
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  const bool changed = from != connected_from_ || to != connected_to_;
  connected_from_ = std::move(from);
  connected_to_ = std::move(to);
  if (changed) notify_hosts_changed();
}

void network_communication::dispatch_messages() {
  std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
  // A handler may add or remove hosts; walk a copy of the names.
  std::vector<std::string> hosts;
  for (const auto& [host, client] : clients_) hosts.push_back(host);
  for (const std::string& host : hosts) {
    const auto it = clients_.find(host);
    if (it == clients_.end()) continue;
    std::vector<std::string> messages;
    it->second->take_messages(messages);
    if (paused_.load()) {
      discarded_messages_ += messages.size();
      continue;
    }
    const std::string ip = get_host_ip(host);
    for (std::string& m : messages) dispatcher_.dispatch(std::move(m), host, ip);
  }
}

void network_communication::drain_peer_server() {
  std::vector<std::string> messages;
  {
    std::lock_guard<std::recursive_mutex> lock(server_mutex_);
    messages = peer_server_->take_messages();
  }
  std::size_t unexpected = 0;
  for (const std::string& m : messages) {
    if (m != keep_alive_message && !m.empty()) ++unexpected;
  }
  if (unexpected == 0) return;
  discarded_messages_ += unexpected;
  unexpected_since_report_ += unexpected;
  if (auto due = peer_drop_throttle_.due()) {
    log_warning << log_module(module_name) << "network_communication : " << unexpected_since_report_
                << " unexpected message(s) from connected peers were dropped." << due.note();
    unexpected_since_report_ = 0;
  }
}

void network_communication::expire_last_seen() {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  const std::int64_t limit = timing::get_time_ms() - 20 * loop_period_ms_;
  for (auto it = last_seen_.begin(); it != last_seen_.end();) {
    it = it->second < limit ? last_seen_.erase(it) : std::next(it);
  }
}

void network_communication::reset_connections() {
  {
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    for (auto& [host, client] : clients_) tcp_client_garbage_collector::instance()->add(client);
    clients_.clear();
  }
  int tcp_port = 0, show_port = 0, applied = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    tcp_port = tcp_port_;
    show_port = udp_show_control_port_;
  }
  {
    // A restart drops every connection and listens again, also on the same
    // port; the servers keep their limits and framing.
    std::lock_guard<std::recursive_mutex> lock(server_mutex_);
    peer_server_->restart(tcp_port);
    show_control_server_->restart(show_port);
  }
  {
    // The sockets must move to the new network even when the mode stays the
    // same, so the mode is applied afresh and the applied value restored.
    std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
    applied = multicast_applied_;
    multicast_applied_ = -1;
    apply_udp_mode(applied > 0);
    multicast_applied_ = applied;
  }
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  connected_from_.clear();
  connected_to_.clear();
  notify_hosts_changed();
}

// ---------------------------------------------------------------------------
// Datagrams

bool network_communication::find_adapter(std::uint32_t network, network_adapter& out) const {
  if (options_.find_adapter) return options_.find_adapter(network, out);
  network_adapter_manager* manager = network_adapter_manager::instance();
  return network == 0 ? manager->get_local_adapter(out) : manager->find_adapter_by_network(network, out);
}

bool network_communication::multicast_wanted() const {
  if (options_.multicast_setting) return options_.multicast_setting();
  return config_singleton::get_toggle(menu_cs_multicast_udp_data);
}

void network_communication::set_network_id(std::uint32_t network) {
  network_adapter adapter;
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    if (network == network_id_ || network == 0) return;
  }
  if (!find_adapter(network, adapter)) return;
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    own_ip_ = adapter.ip_;
    udp_destination_ = adapter.broadcast_;
    own_name_ = host_key(options_.own_name.empty() ? system::get_computer_name() : options_.own_name);
    network_id_ = network;
  }
  // Outside the state mutex: the reset takes the clients and udp mutexes,
  // which other threads hold while they take the state mutex.
  reset_connections();
}

std::string network_communication::get_udp_destination() const {
  std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
  std::lock_guard<std::recursive_mutex> state(state_mutex_);
  return udp_destination_;
}

void network_communication::create_udp_sockets() {
  std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
  udp_send_socket_ = std::make_unique<socket_udp>(1);
  udp_send_socket_->set_socket_mode(1);
  udp_receive_socket_ = std::make_unique<socket_udp>(1);
  udp_receive_socket_->set_socket_shared(true);
  show_control_socket_ = std::make_unique<socket_udp>(1);
  show_control_socket_->set_socket_shared(true);
}

void network_communication::check_multicast_setting() {
  std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
  const bool multicast = multicast_wanted();
  if ((multicast ? 1 : 0) == multicast_applied_) return;
  apply_udp_mode(multicast);
  multicast_applied_ = multicast ? 1 : 0;
}

void network_communication::apply_udp_mode(bool multicast) {
  std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
  if ((multicast ? 1 : 0) == multicast_applied_) return;
  std::uint32_t network = 0;
  {
    std::lock_guard<std::recursive_mutex> state(state_mutex_);
    network = network_id_;
  }
  network_adapter adapter;
  if (!find_adapter(network, adapter)) {
    if (g_adapter_throttle.due()) {
      log_error << "network_communication : failed to find a network adapter for network id : " << network
                << ". Expect connection problems" << repeat_note;
    }
    return;
  }
  create_udp_sockets();
  std::lock_guard<std::recursive_mutex> state(state_mutex_);
  if (multicast) {
    udp_destination_ = multicast_group;
    udp_send_socket_->set_multicast_interface(adapter.ip_);
    udp_receive_socket_->set_multicast_interface(adapter.ip_);
    udp_receive_socket_->bind(multicast_port_, std::string());
    udp_receive_socket_->join_multicast_group(udp_destination_, adapter.ip_);
  } else {
    udp_destination_ = adapter.broadcast_;
  }
}

void network_communication::send_udp_message(const std::string& text) {
  if (paused_.load()) return;
  guarded("send_udp_message", [&] {
    std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
    check_multicast_setting();
    const std::string destination = get_udp_destination();
    udp_send_socket_->send_text(text, multicast_port_, destination);
  });
}

std::string network_communication::get_udp_message() {
  std::string out;
  guarded("get_udp_message", [&] {
    std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
    check_multicast_setting();
    std::string datagram;
    if (udp_receive_socket_->receive(datagram, multicast_port_) > 0 && !paused_.load()) out = std::move(datagram);
  });
  return out;
}

std::vector<std::string> network_communication::get_show_control_udp_message() {
  std::vector<std::string> out;
  guarded("get_show_control_udp_message", [&] {
    {
      std::lock_guard<std::recursive_mutex> lock(server_mutex_);
      out = show_control_server_->take_messages();
    }
    std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
    std::string datagram;
    if (show_control_socket_->receive(datagram, get_show_control_port()) > 0 && !datagram.empty()) {
      out.push_back(std::move(datagram));
    }
  });
  return out;
}

void network_communication::send_show_control_reply(const std::string& text) {
  {
    std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
    show_control_socket_->send_text(text, get_show_control_port(), get_udp_destination());
  }
  std::lock_guard<std::recursive_mutex> lock(server_mutex_);
  show_control_server_->send_to_all(text);
}

std::vector<std::string> network_communication::get_network_assistant_messages() {
  std::vector<std::string> out;
  guarded("get_network_assistant_messages", [&] {
    std::string datagram;
    // Only the local assistant may command the product (it can make it
    // quit): the socket listens on the loopback address alone, and anything
    // that still arrives from elsewhere is dropped.
    if (assistant_socket_->receive(datagram, options_.assistant_port, std::string(), -1, "127.0.0.1") > 0) {
      const std::string sender = assistant_socket_->get_sender_address();
      if (!is_loopback(sender)) {
        if (auto due = assistant_throttle_.due()) {
          log_warning << log_module(module_name) << "network_communication : a network-assistant datagram from "
                      << sender << " was dropped; the assistant must run on this machine." << repeat_note;
        }
        datagram.clear();
      }
    }
    out.push_back(std::move(datagram));
  });
  return out;
}

int network_communication::send_network_assistant_reply(const std::string& text) {
  return assistant_socket_->send_text(text, options_.assistant_reply_port, "127.0.0.1");
}

// ---------------------------------------------------------------------------
// Settings file

void network_communication::load_config() {
  network_config_handler handler;
  handler.host = [this](const std::string& name) { add_host(name); };
  handler.udp_port = [this](int port) { set_udp_port(port); };
  handler.tcp_port = [this](int port) { set_tcp_port(port, true); };
  handler.udp_show_control_port = [this](int port) { set_show_control_port(port); };
  const system::settings_file_state state = load_network_config(options_.config_path, handler);
  if (state == system::settings_file_state::read) return;
  bool empty = false;
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    empty = hosts_list_.empty();
  }
  if (empty) add_host_quietly(get_own_name());
  // A file that exists but cannot be read was reported by the reader; it is
  // not written over until the settings are saved.
  if (state != system::settings_file_state::missing) return;
  std::cout << "error: \nunable to find file : " << options_.config_path << std::endl;
  save_config(options_.config_path);
}

void network_communication::save_config(const std::string& path) const {
  network_config_values values;
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    values.hosts = hosts_list_;
    values.udp_port = udp_port_;
    values.tcp_port = tcp_port_;
    values.udp_show_control_port = udp_show_control_port_;
  }
  save_network_config(path, values);
}

}  // namespace ulra::socket
