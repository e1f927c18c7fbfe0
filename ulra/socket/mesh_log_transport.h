#pragma once
// The mesh that carries the log between systems (UDP port 55507), plugged
// into the framework's network log, and kept up to date by the hub.
//
// The application makes one call at start-up, after it has created the hub:
//
//   auto log_mesh = ulra::socket::mesh_log_transport::install(
//       ulra::log_manager::instance()->network_log(), hub);
//
// and keeps the result until exit (it also lives on inside the network log).
// From then on every record this system logs goes to the systems it sends
// to, theirs are logged here, and the hub's host list with reachability
// reaches the mesh after every change.
//
// Thread safety: as `mesh_network` and `log_transport`.

#include <memory>
#include <string>
#include <vector>

#include "ulra/network_log_manager.h"
#include "ulra/socket/mesh_network.h"

namespace ulra::socket {

class network_communication;

class mesh_log_transport : public ulra::log_transport {
 public:
  static constexpr std::uint16_t port = 55507;

  // Creates the transport, connects it to `log` (received records, the
  // peers-changed signal) and to the hub's host states, and installs it.
  static std::shared_ptr<mesh_log_transport> install(ulra::network_log_manager& log, network_communication& hub);

  explicit mesh_log_transport(std::uint16_t mesh_port = port);
  ~mesh_log_transport() override;

  // The received records go to `log`; changes of the table raise its
  // peers-changed signal.
  void connect_log(ulra::network_log_manager& log);
  // The hub's host list (and its current state at once) feeds the table.
  void connect_hub(network_communication& hub);

  void start() override { mesh_.start(); }
  void stop() override { mesh_.stop(); }
  bool has_destinations() const override { return mesh_.has_destinations(); }
  void send(const char* bytes, std::size_t length) override { mesh_.send(bytes, length); }
  std::string own_name() const override { return mesh_.get_server_name(); }
  std::vector<std::string> server_names() const override { return mesh_.get_server_names(); }
  bool is_unreachable(const std::string& name) const override { return mesh_.is_unreachable(name); }
  bool has_destination(const std::string& server, const std::string& destination) const override {
    return mesh_.has_destination(server, destination);
  }
  void set_destination(const std::string& server, const std::string& destination, bool on) override {
    mesh_.set_destination(server, destination, on);
  }
  void write_section(std::ostream& os) const override { mesh_.write_xml(os); }
  void read_section(std::istream& is) override { mesh_.read_xml(is); }

  mesh_network& mesh() { return mesh_; }

 private:
  mesh_network mesh_;
  std::vector<std::unique_ptr<signal_token_base>> tokens_;
};

}  // namespace ulra::socket
