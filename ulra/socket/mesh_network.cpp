#include "ulra/socket/mesh_network.h"

#include <pthread.h>

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>

#include "ulra/log_stream.h"
#include "ulra/socket/ipv4_text.h"
#include "ulra/socket/network_config.h"
#include "ulra/socket/socket_udp.h"
#include "ulra/timing/clock.h"
#include "ulra/xml_utils.h"

namespace ulra::socket {

namespace {

const char* const module_name = "network.mesh";

// Process-wide time of the last "packet too big" report.
timing::report_throttle g_too_big_throttle;

void name_thread(std::thread& t, const char* name) {
  pthread_setname_np(t.native_handle(), name);
}

int effective_size(std::uint64_t size) {
  if (size == 0) return static_cast<int>(mesh_network::default_buffer_size);
  return static_cast<int>(std::min<std::uint64_t>(size, static_cast<std::uint64_t>(socket_udp::max_datagram_size)));
}

// The kernel counts each datagram's bookkeeping against the socket buffers,
// so buffers the size of one datagram lose every burst; they are never set
// below this.
constexpr int min_socket_buffer = 262144;

}  // namespace

mesh_network::mesh_network(std::uint16_t port) : port_(port) {}

mesh_network::~mesh_network() {
  stop();
}

bool mesh_network::is_running() const {
  return sender_thread_.joinable();
}

std::string mesh_network::own_address_locked() const {
  const auto it = servers_.find(server_name_);
  return it == servers_.end() ? std::string() : it->second.address;
}

void mesh_network::start() {
  std::lock_guard<std::recursive_mutex> life(lifecycle_mutex_);
  if (sender_thread_.joinable()) return;
  const int size = effective_size(buffer_size_.load());
  std::string own_address, group;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    own_address = own_address_locked();
    group = multicast_ip_;
  }
  const int port = port_.load();

  send_socket_ = std::make_unique<socket_udp>(0);
  send_socket_->set_socket_mode(1);
  send_socket_->set_send_buffer_size(std::max(size, min_socket_buffer));
  if (!own_address.empty()) {
    // Sends leave from the own address, so receivers, which accept datagrams
    // only from the addresses of their table, recognise this system.
    if (group.empty()) {
      send_socket_->bind(0, own_address);
    } else {
      send_socket_->set_multicast_interface(own_address);
    }
  }
  destinations_token_ = servers_changed_.connect([this] { update_destinations(); });
  update_destinations();
  stopping_.store(false);
  sender_thread_ = std::thread([this] { sender_thread(); });
  name_thread(sender_thread_, "mesh_sender");

  receive_socket_ = std::make_unique<socket_udp>(0);
  receive_socket_->set_socket_shared(true);
  receive_socket_->set_udp_receive_buffer_size(std::max(size, min_socket_buffer));
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    joined_ = false;
    if (!group.empty()) {
      if (!own_address.empty()) receive_socket_->set_multicast_interface(own_address);
      receive_socket_->bind(port, std::string());
      // Joined on the own address when known: a join on "any interface"
      // follows the default route, which need not be the hub's network.
      if (receive_socket_->join_multicast_group(group, own_address) == 0) {
        joined_ = true;
        joined_interface_ = own_address;
      }
    } else {
      receive_socket_->bind(port, own_address);
    }
  }
  membership_token_ = servers_changed_.connect([this] { update_membership(); });
  update_membership();
  receiver_thread_ = std::thread([this] { receiver_thread(); });
  name_thread(receiver_thread_, "mesh_receiver");
}

bool mesh_network::stop() {
  std::lock_guard<std::recursive_mutex> life(lifecycle_mutex_);
  const bool was_running = sender_thread_.joinable();
  if (was_running) {
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      stopping_.store(true);
    }
    queue_ready_.notify_all();
    sender_thread_.join();
    destinations_token_.reset();
    if (send_socket_) send_socket_->close();
    send_socket_.reset();
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      send_queue_.clear();
    }
    stopping_.store(false);
  }
  if (receiver_thread_.joinable()) {
    membership_token_.reset();
    receive_socket_->interrupt_receive();
    receiver_thread_.join();
    receive_socket_->close();
    receive_socket_.reset();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    joined_ = false;
  }
  return was_running;
}

void mesh_network::send(const char* data, std::uint64_t size) {
  if (!has_destinations_.load()) return;
  if (size > static_cast<std::uint64_t>(socket_udp::max_datagram_size)) {
    log_error << log_module(module_name) << "mesh_network::send() - a message of " << size
              << " bytes does not fit in one datagram and was dropped.";
    return;
  }
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (send_queue_.size() >= max_queued_messages) {
      ++queue_dropped_;
      if (queue_full_throttle_.due()) {
        log_error << log_module(module_name) << "mesh_network::send() - the send queue is full (" << max_queued_messages
                  << " messages); message dropped." << timing::repeat_note;
      }
      return;
    }
    send_queue_.emplace_back(data, static_cast<std::size_t>(size));
  }
  queue_ready_.notify_one();
}

void mesh_network::sender_thread() {
  for (;;) {
    std::string text;
    {
      std::unique_lock<std::mutex> lock(queue_mutex_);
      queue_ready_.wait(lock, [this] { return stopping_.load() || !send_queue_.empty(); });
      if (stopping_.load()) return;
      text = std::move(send_queue_.front());
      send_queue_.pop_front();
    }
    std::string group;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      group = multicast_ip_;
    }
    const int port = port_.load();
    const int length = static_cast<int>(text.size());
    if (!group.empty()) {
      send_socket_->send(text.data(), length, port, group);
    } else {
      std::lock_guard<std::mutex> lock(destinations_mutex_);
      for (const std::string& address : destination_addresses_) send_socket_->send(text.data(), length, port, address);
    }
  }
}

void mesh_network::update_destinations() {
  std::lock_guard<std::mutex> dest_lock(destinations_mutex_);
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  destination_addresses_.clear();
  const auto own = servers_.find(server_name_);
  if (own != servers_.end()) {
    for (const std::string& name : own->second.destinations) {
      if (name == own->second.name) continue;
      const auto it = servers_.find(name);
      if (it != servers_.end() && !it->second.unreachable && !it->second.address.empty()) {
        destination_addresses_.push_back(it->second.address);
      }
    }
  }
  has_destinations_.store(!destination_addresses_.empty());
}

void mesh_network::update_membership() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (multicast_ip_.empty() || !receive_socket_) return;
  bool wanted = false;
  for (const auto& [name, entry] : servers_) {
    if (entry.name != server_name_ && !entry.unreachable && entry.destinations.count(server_name_)) {
      wanted = true;
      break;
    }
  }
  if (wanted && !joined_) {
    const std::string own_address = own_address_locked();
    if (receive_socket_->join_multicast_group(multicast_ip_, own_address) == 0) {
      joined_ = true;
      joined_interface_ = own_address;
    }
  } else if (!wanted && joined_) {
    receive_socket_->leave_multicast_group(multicast_ip_, joined_interface_);
    joined_ = false;
  }
}

bool mesh_network::is_joined() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return joined_;
}

bool mesh_network::accept_from(const std::string& sender_address) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto by_address = server_by_address_.find(sender_address);
  if (by_address == server_by_address_.end()) return false;
  const auto server = servers_.find(by_address->second);
  if (server == servers_.end()) return false;
  if (multicast_ip_.empty()) return true;
  return server->second.destinations.count(server_name_) != 0;
}

void mesh_network::receiver_thread() {
  std::string prefix;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    prefix = "mesh_network::receiver_thread() - " + multicast_ip_ + ":" + std::to_string(port_.load());
  }
  const int size = effective_size(buffer_size_.load());
  std::vector<char> buffer(static_cast<std::size_t>(size));
  for (;;) {
    socket::set_last_error(0);
    const int n = receive_socket_->receive_into(buffer.data(), size);
    if (n > 0) {
      if (!accept_from(receive_socket_->get_sender_address())) {
        ++rejected_;
        continue;
      }
      received_.emit(buffer.data(), static_cast<std::uint64_t>(n));
      continue;
    }
    const int error = socket::get_last_error();
    if (n == 0) {
      if (error == wsa_emsgsize) {
        if (g_too_big_throttle.due()) {
          log_error << log_module(module_name) << prefix << " - Packet is too big (>" << size << ") - Dropped."
                    << timing::repeat_note;
        }
      }
      continue;  // an empty datagram, or an oversize one: ignored
    }
    if (error == wsa_eshutdown || stopping_.load()) return;  // stopped by `stop`
    // A signal that interrupts the wait is no reason to stop receiving on
    // this platform.
    if (error == wsa_eintr) continue;
    log_error << log_module(module_name) << prefix << " - Network reception error: " << socket::get_error_name(error);
    return;
  }
}

void mesh_network::set_port(std::uint16_t port) {
  std::lock_guard<std::recursive_mutex> life(lifecycle_mutex_);
  const bool was_running = stop();
  port_.store(port);
  if (was_running) start();
}

void mesh_network::set_multicast_ip(const std::string& ip) {
  if (!ip.empty() && !string_utils::is_ipv4_address(ip)) {
    log_error << log_module(module_name) << "mesh_network : \"" << ip.substr(0, 64)
              << "\" is not a multicast address; the group is unchanged.";
    return;
  }
  std::lock_guard<std::recursive_mutex> life(lifecycle_mutex_);
  const bool was_running = stop();
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    multicast_ip_ = ip;
  }
  if (was_running) start();
}

std::string mesh_network::get_multicast_ip() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return multicast_ip_;
}

std::string mesh_network::get_server_name() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return server_name_;
}

std::vector<std::string> mesh_network::get_server_names() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [name, entry] : servers_) out.push_back(name);
  return out;
}

std::string mesh_network::get_server_address(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto it = servers_.find(name);
  return it == servers_.end() ? std::string() : it->second.address;
}

bool mesh_network::is_unreachable(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto it = servers_.find(name);
  return it == servers_.end() || it->second.unreachable;
}

bool mesh_network::has_destination(const std::string& server, const std::string& destination) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto it = servers_.find(server);
  return it != servers_.end() && it->second.destinations.count(destination) != 0;
}

void mesh_network::set_destination(const std::string& server, const std::string& destination, bool on) {
  // Its handlers reach the sockets and the membership, which `start` and
  // `stop` create and free: they run only while neither is half done.
  std::lock_guard<std::recursive_mutex> life(lifecycle_mutex_);
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto it = servers_.find(server);
    if (it == servers_.end()) return;
    if (on) {
      it->second.destinations.insert(destination);
    } else {
      it->second.destinations.erase(destination);
    }
  }
  servers_changed_.emit();
}

void mesh_network::set_servers(const std::string& own_name, const std::vector<host_state>& hosts) {
  std::lock_guard<std::recursive_mutex> life(lifecycle_mutex_);
  const bool was_running = stop();
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::map<std::string, server_entry> table;
    for (const host_state& h : hosts) {
      if (table.size() >= max_servers) break;
      server_entry e;
      e.name = h.name;
      e.address = h.address;
      e.unreachable = h.unreachable;
      const auto old = servers_.find(h.name);
      if (old != servers_.end()) e.destinations = old->second.destinations;
      table[h.name] = std::move(e);
    }
    for (auto& [name, entry] : table) {
      for (auto it = entry.destinations.begin(); it != entry.destinations.end();) {
        it = table.count(*it) ? std::next(it) : entry.destinations.erase(it);
      }
    }
    server_by_address_.clear();
    for (const auto& [name, entry] : table) {
      if (!entry.address.empty()) server_by_address_[entry.address] = name;
    }
    servers_ = std::move(table);
    server_name_ = own_name;
  }
  if (was_running) start();
  changed_.emit();
}

void mesh_network::write_xml(std::ostream& os) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  os << "<mesh_network>\n";
  for (const auto& [name, entry] : servers_) {
    os << "<server>\n<name>\n";
    xml_utils::escape_text(os, entry.name);
    os << "\n</name>\n";
    for (const std::string& d : entry.destinations) {
      os << "<destinations>\n";
      xml_utils::escape_text(os, d);
      os << "\n</destinations>\n";
    }
    os << "</server>\n";
  }
  os << "<port>\n" << port_.load() << "\n</port>\n";
  os << "<multicast_ip>\n";
  xml_utils::escape_text(os, multicast_ip_);
  os << "\n</multicast_ip>\n";
  os << "</mesh_network>\n";
}

void mesh_network::read_xml(std::istream& is) {
  // Read everything first, then apply under the locks: a damaged section
  // changes nothing it did not read.
  const std::istream::pos_type start_pos = is.tellg();
  std::string token;
  if (!(is >> token) || token != "<mesh_network>") {
    is.clear();
    if (start_pos != std::istream::pos_type(-1)) is.seekg(start_pos);
    return;
  }
  std::map<std::string, std::set<std::string>> read_servers;
  bool has_port = false, has_group = false;
  int port = 0;
  std::string group;
  auto bad = [](const std::string& what) {
    log_error << log_module(module_name) << "mesh_network::read_xml() - " << what;
  };
  // Value of a one-line element: the token before its closing tag, or empty
  // when the closing tag comes at once.
  auto read_value = [&is](const std::string& close, std::string& value) {
    std::string t;
    if (!(is >> t)) return false;
    if (t == close) {
      value.clear();
      return true;
    }
    value = t;
    return static_cast<bool>(is >> t) && t == close;
  };
  while (is >> token && token != "</mesh_network>") {
    if (token == "<server>") {
      std::string name;
      std::set<std::string> destinations;
      bool ok = true;
      while (is >> token && token != "</server>") {
        std::string value;
        if (token == "<name>") {
          ok = read_value("</name>", value) && ok;
          name = value;
        } else if (token == "<destinations>") {
          ok = read_value("</destinations>", value) && ok;
          if (is_valid_host_name(value) && destinations.size() < max_servers) {
            destinations.insert(value);
          } else {
            bad("the destination \"" + value.substr(0, 64) + "\" is refused");
          }
        }
      }
      if (!ok || !is_valid_host_name(name)) {
        bad("a server element with the name \"" + name.substr(0, 64) + "\" is damaged and is ignored");
      } else if (read_servers.size() >= max_servers && !read_servers.count(name)) {
        bad("more than " + std::to_string(max_servers) + " servers; the rest are ignored");
      } else {
        read_servers[name] = std::move(destinations);
      }
    } else if (token == "<port>") {
      std::string value;
      int p = 0;
      if (read_value("</port>", value) && (std::istringstream(value) >> p) && p >= 1 && p <= 65535) {
        has_port = true;
        port = p;
      } else {
        bad("the port \"" + value.substr(0, 64) + "\" is refused");
      }
    } else if (token == "<multicast_ip>") {
      std::string value;
      if (read_value("</multicast_ip>", value) && (value.empty() || string_utils::is_ipv4_address(value))) {
        has_group = true;
        group = value;
      } else {
        bad("the multicast address \"" + value.substr(0, 64) + "\" is refused");
      }
    }
  }
  std::lock_guard<std::recursive_mutex> life(lifecycle_mutex_);
  const bool was_running = stop();
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto& [name, destinations] : read_servers) {
      auto it = servers_.find(name);
      if (it == servers_.end()) {
        if (servers_.size() >= max_servers) continue;
        it = servers_.emplace(name, server_entry{}).first;
        it->second.name = name;
        it->second.unreachable = false;
      }
      it->second.destinations = std::move(destinations);
    }
    if (has_port) port_.store(static_cast<std::uint16_t>(port));
    if (has_group) multicast_ip_ = group;
  }
  changed_.emit();
  servers_changed_.emit();
  if (was_running) start();
}

}  // namespace ulra::socket
