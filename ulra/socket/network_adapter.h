#pragma once
// The machine's IPv4 interfaces, one record per address.
//
//   ulra::socket::network_adapter local;
//   if (ulra::socket::network_adapter_manager::instance()->get_local_adapter(local)) use(local.ip_);
//
// An adapter is identified by its network number (address AND mask), which
// the product stores so the same interface is found after a restart. The
// list is read when the manager is created and on every `refresh_adapters`;
// a loopback record ("localhost", 127.0.0.1) is appended when the system
// reported none.
//
// Thread safety: every operation may be called from any thread; records are
// copied out.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ulra::socket {

// One address of an interface as the system reports it.
struct interface_address {
  std::string name;         // system name ("eth0")
  std::string description;  // text shown to the operator (the name on Linux)
  int index = -1;           // interface index
  unsigned char mac[6] = {};
  std::string ip;
  std::string mask;
};

struct network_adapter {
  network_adapter() = default;
  // From an interface address (logs the record at level 3).
  explicit network_adapter(const interface_address& a);
  // The loopback record form (logs nothing).
  network_adapter(const std::string& ip, const std::string& mask, const std::string& description,
                  const std::string& mac);

  std::string description_;
  std::string name_;
  std::string mac_;
  std::string ip_;
  std::string mask_;
  std::string broadcast_;
  std::int32_t last_byte_ = -1;
  std::uint32_t network_ = 0;
  std::int32_t index_ = -1;

 private:
  void derive();
};

class network_adapter_manager {
 public:
  static network_adapter_manager* instance();

  void refresh_adapters();
  int get_adapter_count() const;
  std::vector<network_adapter> get_adapters() const;
  bool get_adapter(int index, network_adapter& out) const;
  bool find_adapter_by_network(std::uint32_t network, network_adapter& out) const;
  bool get_local_adapter(network_adapter& out) const;

  // The system's list (getifaddrs), or a test's. Answers false when the list
  // cannot be read.
  using adapter_source = bool (*)(std::vector<interface_address>& out);
  static adapter_source set_adapter_source(adapter_source source);
  static bool system_adapters(std::vector<interface_address>& out);

 private:
  network_adapter_manager();
  mutable std::recursive_mutex mutex_;
  std::vector<network_adapter> adapters_;
};

}  // namespace ulra::socket
