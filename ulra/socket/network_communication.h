#pragma once
// The communication hub: connects this system to the other systems of the
// installation.
//
// It keeps the host list (the names of the systems that belong together),
// learns each host's address from discovery (`register_host`), keeps one
// outgoing TCP connection to every other listed host, accepts theirs on its
// peer server, tells which hosts are reachable in both directions, carries
// typed messages between systems, and owns the UDP side: hub datagrams
// (discovery and system state), show-control commands and replies, and the
// local network-assistant channel.
//
//   ulra::socket::network_communication hub(55504);
//   hub.set_message_handler(12, [](const std::string& payload, const std::string& host, const std::string& ip) {});
//   hub.set_enabled(true);  // starts the thread
//   hub.send_message(12, payload);
//   std::string datagram = hub.get_udp_message();
//
// Threads: the hub's own thread ("network_communication", a 100 ms loop that
// also wakes as soon as its peer server or one of its clients has received
// messages, to dispatch them),
// the owner's main thread (host list, discovery, settings, datagrams, the
// assistant channel), media threads (`send_message`, handler registration),
// and the TCP client and server threads underneath. Message handlers run on
// the hub's thread or on the thread that calls `get_unhandled_messages`,
// always with the clients mutex held; they may call back into the hub.
// `host_states_changed_` and `hosts_changed_` are emitted with the state
// mutex held; their handlers must not wait for the hub's thread.
//
// Lock order where nested: clients -> state; udp -> state; server -> a
// server's own locks; clients -> a client's locks. `set_network_id` releases
// the state mutex before it resets the connections.
//
// Everything that arrives from the network is bounded: TCP messages by
// size, the received and unhandled lists by count and bytes, each server's
// held bytes and connections (`network_communication_options`), the peer
// server's own queue (peers send nothing but probes there) is drained on
// every wake-up, also while the hub is paused or disabled, when the
// clients' messages are discarded as they arrive; host names must be host
// names and addresses IPv4 addresses, and the tables of registered hosts
// are capped.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/signal.h"
#include "ulra/socket/hub_message.h"
#include "ulra/socket/mesh_network.h"
#include "ulra/socket/network_config.h"
#include "ulra/socket/tcp_server.h"
#include "ulra/threading/thread.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::socket {

class socket_udp;
class tcp_client;
struct network_adapter;

// Where the hub starts, and the seams tests use. The defaults are the
// product's.
struct network_communication_options {
  std::string config_path = network_config_file;
  int peer_port = 55506;          // the peer server's port until the settings are read
  int show_control_port = 55503;  // the show-control port until the settings are read
  int assistant_port = 56503;
  int assistant_reply_port = 56504;
  // This system's name; empty: the computer name.
  std::string own_name;
  // Finds the adapter of a network number (0: the local adapter). Empty:
  // the process-wide adapter manager.
  std::function<bool(std::uint32_t network, network_adapter& out)> find_adapter;
  // Whether hub datagrams go to the multicast group. Empty: the
  // configuration's toggle 26.
  std::function<bool()> multicast_setting;
  // Limits of both TCP servers (see tcp_server.h): bytes held in gathered
  // and incomplete messages (64 MiB), and connected clients (256).
  std::size_t server_max_held_bytes = std::size_t{64} << 20;
  int server_max_connections = 256;
};

class network_communication : public ulra::threading::thread {
 public:
  static constexpr const char* multicast_group = "236.11.11.8";
  static constexpr std::size_t max_registered_hosts = 4096;
  static constexpr std::size_t max_peer_message_size = std::size_t{1} << 20;
  static constexpr std::size_t max_show_control_message_size = 65536;
  static constexpr std::size_t max_received_messages = 10000;

  explicit network_communication(int multicast_port,
                                 network_communication_options options = network_communication_options());
  ~network_communication() override;

  // --- control ---------------------------------------------------------------
  // The first call starts the thread (whatever the flag) and waits up to
  // 100 ms for it to read the settings; every call stores the flag. When the
  // thread cannot be created, the next call tries again.
  void set_enabled(bool enabled);
  bool is_enabled() const { return enabled_.load(); }
  bool is_started() const;
  void set_paused(bool paused) { paused_.store(paused); }
  bool is_paused() const { return paused_.load(); }
  std::uint32_t get_network_id() const;
  void set_tcp_port(int port, bool keep_clients);
  void set_show_control_port(int port);
  int get_tcp_port() const;
  int get_udp_port() const;
  void set_udp_port(int port);
  int get_show_control_port() const;
  int get_multicast_port() const { return multicast_port_; }
  std::string get_own_name() const;
  std::string get_own_ip() const;

  // --- host list ---------------------------------------------------------------
  void add_host(const std::string& name);
  void remove_host(const std::string& name);
  void clear_hosts();
  std::vector<std::string> get_hosts() const;
  std::vector<std::string> get_connected_from() const;
  std::vector<std::string> get_connected_to() const;
  // Maps the lower-cased name to the address and back and notes the time it
  // was seen. A name that is no host name or an address that is no IPv4
  // address is refused.
  void register_host(const std::string& name, const std::string& address, const std::string& display_name);
  std::vector<std::string> get_seen_hosts() const;
  std::string get_host_ip(const std::string& name) const;
  std::string get_display_name(const std::string& name) const;
  std::string get_display_name_of_ip(const std::string& address) const;

  // --- typed messages ----------------------------------------------------------
  void set_message_handler(std::uint32_t type, typed_message_dispatcher::handler handler);
  void remove_message_handler(std::uint32_t type);
  // To every peer connected to the peer server; nothing while paused.
  void send_message(std::uint32_t type, const std::string& payload);
  void send_to_peers(const std::string& text);
  std::vector<std::string> get_unhandled_messages();

  // --- datagrams ---------------------------------------------------------------
  void set_network_id(std::uint32_t network);
  void check_multicast_setting();
  void apply_udp_mode(bool multicast);
  void send_udp_message(const std::string& text);
  std::string get_udp_message();
  std::vector<std::string> get_show_control_udp_message();
  void send_show_control_reply(const std::string& text);
  // One datagram of the assistant channel, or one empty text. Datagrams that
  // do not come from this machine are dropped (reported at most every 5 s).
  std::vector<std::string> get_network_assistant_messages();
  int send_network_assistant_reply(const std::string& text);
  std::string get_udp_destination() const;

  // --- settings file -----------------------------------------------------------
  void load_config();
  void save_config(const std::string& path) const;

  // Emitted after every change of the host list or of the connection lists:
  // first the own name and the host states (for the meshes of the log and
  // the profiler, see `mesh_network::set_servers`), then `hosts_changed_`.
  signal<const std::string&, const std::vector<host_state>&> host_states_changed_;
  signal<> hosts_changed_;

  // The current host states as `host_states_changed_` delivers them.
  std::vector<host_state> get_host_states() const;

  // What the servers held and refused, and how many received messages the
  // hub discarded while paused or disabled.
  tcp_server::counters get_peer_server_counters() const;
  tcp_server::counters get_show_control_counters() const;
  std::uint64_t get_discarded_messages() const { return discarded_messages_.load(); }

 protected:
  void pre_execute() override;            // on_start
  void execute(void* argument) override;  // run

 private:
  std::unique_ptr<tcp_server> make_peer_server(int port);
  std::unique_ptr<tcp_server> make_show_control_server(int port);
  void update_clients();
  void update_connection_lists();
  void dispatch_messages();
  void expire_last_seen();
  void drain_peer_server();
  void discard_client_messages();
  void notify_hosts_changed();
  void reset_connections();
  void create_udp_sockets();
  bool find_adapter(std::uint32_t network, network_adapter& out) const;
  bool multicast_wanted() const;
  void add_host_quietly(const std::string& key);
  void evict_stale_registrations();

  const network_communication_options options_;

  std::unique_ptr<tcp_server> show_control_server_;
  std::unique_ptr<tcp_server> peer_server_;
  std::unique_ptr<socket_udp> udp_send_socket_;
  std::unique_ptr<socket_udp> udp_receive_socket_;
  std::unique_ptr<socket_udp> show_control_socket_;
  std::unique_ptr<socket_udp> assistant_socket_;

  std::map<std::string, std::string> host_ips_;
  std::map<std::string, std::string> host_names_;
  std::map<std::string, std::string> display_names_;
  std::map<std::string, std::int64_t> last_seen_;
  std::map<std::string, tcp_client*> clients_;
  std::vector<std::string> connected_from_;
  std::vector<std::string> connected_to_;
  std::vector<std::string> hosts_list_;

  mutable std::recursive_mutex state_mutex_;
  mutable std::recursive_mutex server_mutex_;
  mutable std::recursive_mutex clients_mutex_;
  mutable std::recursive_mutex udp_mutex_;

  std::uint32_t network_id_ = 0;
  std::string own_name_;
  std::string own_ip_;
  std::string udp_destination_ = multicast_group;
  int tcp_port_ = 55501;
  int udp_port_ = 55502;
  int udp_show_control_port_ = 55503;
  const int multicast_port_;
  const int loop_period_ms_ = 100;
  int multicast_applied_ = -1;

  std::atomic<bool> enabled_{false};
  bool started_ = false;
  bool running_ = false;
  bool finished_ = true;
  bool stop_requested_ = false;  // set by the destructor
  bool launched_ = false;        // the thread was started (set by the owner, unlike `started_`)
  std::atomic<bool> paused_{false};
  std::condition_variable_any wake_;
  // Wakes the loop early; shared with the servers and clients, whose threads
  // signal it and which may outlive the hub (clients handed to the
  // collector).
  struct loop_signal {
    std::mutex mutex;
    std::condition_variable changed;
    bool messages = false;
    bool stop = false;
    void signal_messages();
  };
  std::shared_ptr<loop_signal> loop_signal_ = std::make_shared<loop_signal>();
  std::atomic<std::uint64_t> discarded_messages_{0};

  typed_message_dispatcher dispatcher_;
  std::size_t unexpected_since_report_ = 0;  // hub thread only
  timing::report_throttle peer_drop_throttle_{5000};
  timing::report_throttle assistant_throttle_{5000};
};

}  // namespace ulra::socket
