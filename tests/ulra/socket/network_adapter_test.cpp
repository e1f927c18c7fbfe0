#include "ulra/socket/network_adapter.h"

#include <gtest/gtest.h>

#include "support/report_capture.h"
#include "ulra/socket/ipv4_text.h"

namespace {

using namespace ulra::socket;

std::vector<interface_address> g_list;
bool g_ok = true;
bool fake_source(std::vector<interface_address>& out) {
  out = g_list;
  return g_ok;
}

interface_address make(const char* name, int index, const char* ip, const char* mask) {
  interface_address a;
  a.name = a.description = name;
  a.index = index;
  a.ip = ip;
  a.mask = mask;
  const unsigned char mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  std::copy(mac, mac + 6, a.mac);
  return a;
}

class adapters : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = network_adapter_manager::set_adapter_source(&fake_source); }
  void TearDown() override {
    network_adapter_manager::set_adapter_source(previous_);
    g_ok = true;
    network_adapter_manager::instance()->refresh_adapters();
  }
  network_adapter_manager::adapter_source previous_ = nullptr;
};

TEST_F(adapters, records_derive_broadcast_network_and_last_byte) {
  g_list = {make("eth0", 2, "0.0.0.0", "0.0.0.0"), make("eth1", 3, "192.168.1.20", "255.255.255.0"),
            make("eth1", 3, "10.1.2.3", "255.0.0.0")};
  auto* m = network_adapter_manager::instance();
  ulra::test::report_capture capture;
  m->refresh_adapters();
  ASSERT_EQ(m->get_adapter_count(), 4);  // loopback appended
  network_adapter a;
  ASSERT_TRUE(m->get_adapter(1, a));
  EXPECT_EQ(a.broadcast_, "192.168.1.255");
  EXPECT_EQ(a.network_, ulra::string_utils::ipv4_to_uint32("192.168.1.0"));
  EXPECT_EQ(a.last_byte_, 20);
  EXPECT_EQ(a.mac_, "00:1a:2b:3c:4d:5e");
  EXPECT_EQ(a.index_, 3);
  EXPECT_EQ(capture.count("Socket::Adapter : eth1\nName: eth1\nMAC: 00:1a:2b:3c:4d:5e\nIP: 192.168.1.20\nMask: "
                          "255.255.255.0\nBroadcast: 192.168.1.255"),
            1);
  ASSERT_TRUE(m->get_adapter(3, a));
  EXPECT_EQ(a.description_, "localhost");
  EXPECT_EQ(a.broadcast_, "127.0.0.1");
  EXPECT_EQ(a.index_, -1);

  EXPECT_TRUE(m->get_local_adapter(a));  // the unconfigured eth0 is never chosen
  EXPECT_EQ(a.ip_, "192.168.1.20");
  EXPECT_TRUE(m->find_adapter_by_network(ulra::string_utils::ipv4_to_uint32("10.0.0.0"), a));
  EXPECT_EQ(a.ip_, "10.1.2.3");
  EXPECT_FALSE(m->find_adapter_by_network(0, a));  // eth0 has network 0, still no match
  EXPECT_FALSE(m->get_adapter(-1, a));
  EXPECT_FALSE(m->get_adapter(4, a));
}

TEST_F(adapters, loopback_only_and_failing_query) {
  auto* m = network_adapter_manager::instance();
  network_adapter a;
  g_list = {make("lo", 1, "127.0.0.1", "255.0.0.0")};
  m->refresh_adapters();
  EXPECT_EQ(m->get_adapter_count(), 1);  // reported by the system: no second loopback record
  ASSERT_TRUE(m->get_local_adapter(a));
  EXPECT_EQ(a.name_, "lo");

  g_list.clear();
  m->refresh_adapters();
  ASSERT_EQ(m->get_adapter_count(), 1);
  ASSERT_TRUE(m->get_local_adapter(a));
  EXPECT_EQ(a.description_, "localhost");

  g_ok = false;
  ulra::test::report_capture capture;
  m->refresh_adapters();
  EXPECT_EQ(m->get_adapter_count(), 1);
  EXPECT_EQ(capture.count("Socket::Adapters Error - GetAdaptersInfo() Failed"), 1);
}

TEST(adapters_system, machine_list_has_loopback) {
  auto list = network_adapter_manager::instance()->get_adapters();
  bool loopback = false;
  for (const auto& a : list) loopback = loopback || a.ip_ == "127.0.0.1";
  EXPECT_TRUE(loopback);
}

}  // namespace
