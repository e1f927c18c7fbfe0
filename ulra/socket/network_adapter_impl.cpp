#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "ulra/report_hooks.h"
#include "ulra/socket/ipv4_text.h"
#include "ulra/socket/network_adapter.h"

namespace ulra::socket {
namespace {

std::atomic<network_adapter_manager::adapter_source> g_source{&network_adapter_manager::system_adapters};

std::string dotted(const sockaddr* a) {
  char text[INET_ADDRSTRLEN] = {};
  if (a && a->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  return text;
}

}  // namespace

network_adapter::network_adapter(const interface_address& a)
    : description_(a.description), name_(a.name), ip_(a.ip), mask_(a.mask), index_(a.index) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", a.mac[0], a.mac[1], a.mac[2], a.mac[3], a.mac[4],
                a.mac[5]);
  mac_ = mac;
  derive();
  report_hooks::log(log_level_debug, "",
                    "Socket::Adapter : " + name_ + "\nName: " + description_ + "\nMAC: " + mac_ + "\nIP: " + ip_ +
                        "\nMask: " + mask_ + "\nBroadcast: " + broadcast_);
}

network_adapter::network_adapter(const std::string& ip, const std::string& mask, const std::string& description,
                                 const std::string& mac)
    : description_(description), mac_(mac), ip_(ip), mask_(mask) {
  derive();
}

void network_adapter::derive() {
  const std::uint32_t ip = string_utils::ipv4_to_uint32(ip_);
  const std::uint32_t mask = string_utils::ipv4_to_uint32(mask_);
  broadcast_ = string_utils::uint32_to_ipv4(ip | ~mask);
  network_ = ip & mask;
  const std::size_t dot = ip_.rfind('.');
  if (dot != std::string::npos && dot + 1 < ip_.size()) last_byte_ = std::atoi(ip_.c_str() + dot + 1);
}

bool network_adapter_manager::system_adapters(std::vector<interface_address>& out) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  std::map<std::string, const sockaddr_ll*> hardware;
  for (ifaddrs* i = list; i; i = i->ifa_next)
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_PACKET)
      hardware[i->ifa_name] = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    interface_address a;
    a.name = i->ifa_name;
    a.description = i->ifa_name;  // Linux keeps no separate description
    a.index = static_cast<int>(::if_nametoindex(i->ifa_name));
    if (auto h = hardware.find(a.name); h != hardware.end())
      for (int b = 0; b < 6 && b < h->second->sll_halen; ++b) a.mac[b] = h->second->sll_addr[b];
    a.ip = dotted(i->ifa_addr);
    a.mask = dotted(i->ifa_netmask);
    if (a.mask.empty()) a.mask = "255.255.255.255";
    out.push_back(a);
  }
  ::freeifaddrs(list);
  return true;
}

network_adapter_manager::adapter_source network_adapter_manager::set_adapter_source(adapter_source source) {
  return g_source.exchange(source ? source : &system_adapters);
}

network_adapter_manager* network_adapter_manager::instance() {
  // Lives until process exit: users may ask for adapters from static
  // destructors.
  static network_adapter_manager* manager = new network_adapter_manager();
  return manager;
}

network_adapter_manager::network_adapter_manager() {
  refresh_adapters();
}

void network_adapter_manager::refresh_adapters() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  adapters_.clear();
  std::vector<interface_address> list;
  if (!g_source.load()(list)) {
    adapters_.emplace_back("127.0.0.1", "255.255.255.255", "localhost", "");
    report_hooks::log(log_level_error, "",
                      "Socket::Adapters Error - GetAdaptersInfo() Failed - Could not get Network Inferfaces "
                      "Informations");
    return;
  }
  bool has_loopback = false;
  for (const interface_address& a : list) {
    adapters_.emplace_back(a);
    if (a.ip.find("127.0.0.1") != std::string::npos) has_loopback = true;
  }
  if (!has_loopback) adapters_.emplace_back("127.0.0.1", "255.255.255.255", "localhost", "");
}

int network_adapter_manager::get_adapter_count() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return static_cast<int>(adapters_.size());
}

std::vector<network_adapter> network_adapter_manager::get_adapters() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return adapters_;
}

bool network_adapter_manager::get_adapter(int index, network_adapter& out) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (index < 0 || index >= static_cast<int>(adapters_.size())) return false;
  out = adapters_[static_cast<std::size_t>(index)];
  return true;
}

bool network_adapter_manager::find_adapter_by_network(std::uint32_t network, network_adapter& out) const {
  if (network == 0) return false;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const network_adapter& a : adapters_) {
    if (a.network_ == network) {
      out = a;
      return true;
    }
  }
  return false;
}

bool network_adapter_manager::get_local_adapter(network_adapter& out) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const network_adapter* fallback = nullptr;
  for (const network_adapter& a : adapters_) {
    if (a.ip_.empty() || a.ip_ == "0.0.0.0" || !string_utils::is_ipv4_address(a.ip_)) continue;
    if (a.ip_ != "127.0.0.1") {
      out = a;
      return true;
    }
    fallback = &a;
  }
  if (!fallback) return false;
  out = *fallback;
  return true;
}

}  // namespace ulra::socket
