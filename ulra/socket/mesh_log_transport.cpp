#include "ulra/socket/mesh_log_transport.h"

#include "ulra/socket/network_communication.h"

namespace ulra::socket {

mesh_log_transport::mesh_log_transport(std::uint16_t mesh_port) : mesh_(mesh_port) {}

mesh_log_transport::~mesh_log_transport() {
  // The handlers use the log and the hub: no datagram may arrive once the
  // tokens are gone.
  mesh_.stop();
  tokens_.clear();
}

void mesh_log_transport::connect_log(ulra::network_log_manager& log) {
  tokens_.push_back(
      mesh_.received_.connect([&log](const char* bytes, std::uint64_t count) { log.on_receive(bytes, count); }));
  tokens_.push_back(mesh_.changed_.connect([&log] { log.peers_changed.emit(); }));
}

void mesh_log_transport::connect_hub(network_communication& hub) {
  tokens_.push_back(
      hub.host_states_changed_.connect([this](const std::string& own_name, const std::vector<host_state>& states) {
        mesh_.set_servers(own_name, states);
      }));
  mesh_.set_servers(hub.get_own_name(), hub.get_host_states());
}

std::shared_ptr<mesh_log_transport> mesh_log_transport::install(ulra::network_log_manager& log,
                                                                network_communication& hub) {
  auto transport = std::make_shared<mesh_log_transport>();
  transport->connect_log(log);
  transport->connect_hub(hub);
  log.set_transport(transport);
  return transport;
}

}  // namespace ulra::socket
