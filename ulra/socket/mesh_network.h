#pragma once
// Datagram exchange among a named set of systems (the servers).
//
//   ulra::socket::mesh_network mesh(55507);
//   auto token = mesh.received_.connect([](const char* data, std::uint64_t size) { ... });
//   mesh.set_servers("stage", {{"stage", "10.0.0.1", false}, {"render", "10.0.0.2", false}});
//   mesh.set_destination("stage", "render", true);  // stage sends to render
//   mesh.start();
//   mesh.send(bytes, count);
//
// Each system sends what it publishes either to a multicast group (when
// `set_multicast_ip` gave one) or, one copy each, to the addresses of the
// reachable servers listed as its own destinations. It accepts a datagram
// only from a server of its table: in multicast mode only from a server that
// lists this system as a destination. The server table comes from the
// communication hub (`set_servers`); who sends to whom is the users' choice
// (`set_destination`), kept through `write_xml` / `read_xml`.
//
// `send` never blocks: messages wait in a queue of at most
// `max_queued_messages` for the sender thread (past it, new messages are
// dropped and reported at most once per 5 s); a receiver thread hands every
// accepted datagram to `received_`. Empty datagrams are ignored and a
// datagram longer than the buffer is dropped with a report; neither ends the
// receiver.
//
// Threads: configuration and `send` on any owner thread; `received_`
// handlers run on the receiver thread and must not call `stop`, `start`,
// `set_destination` or anything that restarts the mesh (port, group, servers,
// `read_xml`). `start`/`stop`, `set_destination` and everything that restarts
// are serialised by one lock; the table and names by the recursive `mutex_`.
// Lock order: that lock, then the `servers_changed_` emission, then
// `destinations_mutex_`, then `mutex_`. The owner stops the mesh
// (or destroys it) before the objects its handlers use.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ulra/serializable.h"
#include "ulra/signal.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {

class socket_udp;

// One system as the hub reports it.
struct host_state {
  std::string name;
  std::string address;
  bool unreachable = false;
};

class mesh_network : public ulra::serializable<mesh_network> {
 public:
  static constexpr std::uint64_t default_buffer_size = 32768;
  static constexpr std::size_t max_queued_messages = 1024;
  static constexpr std::size_t max_servers = 1024;

  struct server_entry {
    std::string name;
    std::string address;
    bool unreachable = false;
    std::set<std::string> destinations;
  };

  explicit mesh_network(std::uint16_t port);
  ~mesh_network();
  mesh_network(const mesh_network&) = delete;
  mesh_network& operator=(const mesh_network&) = delete;

  void start();
  // Returns whether the sender thread was running.
  bool stop();
  bool is_running() const;

  // Queues a copy of the bytes for the sender when it has destinations;
  // otherwise the message is dropped.
  void send(const char* data, std::uint64_t size);
  bool has_destinations() const { return has_destinations_.load(); }

  void set_port(std::uint16_t port);
  std::uint16_t get_port() const { return port_.load(); }
  // Empty: unicast mode. Anything that is not an IPv4 address is refused
  // (reported, nothing changes).
  void set_multicast_ip(const std::string& ip);
  std::string get_multicast_ip() const;
  std::string get_server_name() const;
  // Bytes of the socket buffers and of the largest datagram; 0 means 32768.
  // Takes effect at the next start.
  void set_buffer_size(std::uint64_t bytes) { buffer_size_.store(bytes); }

  std::vector<std::string> get_server_names() const;
  std::string get_server_address(const std::string& name) const;
  bool is_unreachable(const std::string& name) const;
  bool has_destination(const std::string& server, const std::string& destination) const;
  void set_destination(const std::string& server, const std::string& destination, bool on);

  // Replaces the table: one entry per item, destinations kept from the old
  // entry of the same name, names that left the table removed from every
  // destination set. Restarts the threads when they ran.
  void set_servers(const std::string& own_name, const std::vector<host_state>& hosts);

  // The "mesh_network" section: servers with their destinations, the port
  // and the group (addresses and reachability come from `set_servers`).
  void write_xml(std::ostream& os) const;
  // Reads a section written by `write_xml`, from its opening tag on. A
  // stream that does not start with "<mesh_network>" is set back and
  // nothing changes. Names that are no host names, an unusable port or
  // group, and tables past `max_servers` are refused with an error record.
  void read_xml(std::istream& is);

  // Datagrams dropped by the receiver because they came from outside the
  // table (or, in multicast mode, from a server that does not send to us),
  // and messages dropped at the queue limit (tests and diagnostics).
  std::uint64_t rejected_count() const { return rejected_.load(); }
  std::uint64_t queue_dropped_count() const { return queue_dropped_.load(); }
  bool is_joined() const;

  signal<> changed_;
  signal<const char*, std::uint64_t> received_;
  signal<> servers_changed_;

 private:
  void sender_thread();
  void receiver_thread();
  void update_destinations();
  void update_membership();
  std::string own_address_locked() const;
  bool accept_from(const std::string& sender_address);

  mutable std::recursive_mutex mutex_;
  std::recursive_mutex lifecycle_mutex_;

  // --- sender ---
  std::thread sender_thread_;
  std::unique_ptr<socket_udp> send_socket_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> has_destinations_{false};
  std::mutex queue_mutex_;
  std::condition_variable queue_ready_;
  std::deque<std::string> send_queue_;
  timing::report_throttle queue_full_throttle_;
  std::mutex destinations_mutex_;
  std::vector<std::string> destination_addresses_;
  signal<>::token_ptr destinations_token_;

  // --- receiver ---
  std::thread receiver_thread_;
  std::unique_ptr<socket_udp> receive_socket_;
  signal<>::token_ptr membership_token_;
  bool joined_ = false;
  std::string joined_interface_;

  std::atomic<std::uint16_t> port_;
  std::string multicast_ip_;
  std::string server_name_;
  std::map<std::string, server_entry> servers_;
  std::map<std::string, std::string> server_by_address_;  // dotted address -> server name
  std::atomic<std::uint64_t> buffer_size_{0};
  std::atomic<std::uint64_t> rejected_{0};
  std::atomic<std::uint64_t> queue_dropped_{0};
};

}  // namespace ulra::socket
