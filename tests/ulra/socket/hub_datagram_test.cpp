#include "ulra/socket/hub_datagram.h"

#include <gtest/gtest.h>

namespace ulra::socket {
namespace {

TEST(hub_datagram, builders_round_trip_through_the_parser) {
  const std::string text = build_network_info("render-01") + "\n" + build_identity_query() +
                           build_discovery_request("a|b", "6001|6002|6003|6004") +
                           build_discovery_reply("render-01", "a|b", "6001|6002|6003|6004") +
                           build_remove_server("stage", "") + build_name_ip_beacon("stage", "10.0.0.5") +
                           build_udp_event(" <tolvi_event_v2> 1 </tolvi_event_v2> ");
  const hub_datagram_result r = parse_hub_datagram(text);
  EXPECT_TRUE(r.errors.empty()) << r.errors.front();
  ASSERT_EQ(r.items.size(), 7u);
  EXPECT_EQ(r.items[0].kind, hub_datagram_kind::network_info);
  EXPECT_EQ(r.items[0].server_name, "render-01");
  EXPECT_EQ(r.items[1].kind, hub_datagram_kind::identity_query);
  EXPECT_EQ(r.items[2].kind, hub_datagram_kind::discovery_request);
  EXPECT_TRUE(r.items[2].has_recipients);
  EXPECT_EQ(r.items[2].recipients, "a|b");
  EXPECT_EQ(r.items[2].ports, "6001|6002|6003|6004");
  EXPECT_EQ(r.items[3].kind, hub_datagram_kind::discovery_reply);
  EXPECT_EQ(r.items[3].server_name, "render-01");
  EXPECT_EQ(r.items[4].kind, hub_datagram_kind::remove_server);
  EXPECT_EQ(r.items[4].server_name, "stage");
  EXPECT_EQ(r.items[4].recipients, "");
  EXPECT_EQ(r.items[5].kind, hub_datagram_kind::name_ip);
  EXPECT_EQ(r.items[5].server_name, "stage");
  EXPECT_EQ(r.items[5].ip, "10.0.0.5");
  EXPECT_EQ(r.items[6].event_text, " <tolvi_event_v2> 1 </tolvi_event_v2> ");
}

TEST(hub_datagram, exact_texts_of_the_builders) {
  EXPECT_EQ(build_discovery_request("", "1|2|3|4"),
            "<server_discovery_request>\n<ports>\n1|2|3|4\n</ports>\n</server_discovery_request>\n");
  EXPECT_EQ(build_name_ip_beacon("a", "1.2.3.4"), "<kaveli_name_ip> <name/> a <ip/> 1.2.3.4 </kaveli_name_ip>\n");
  EXPECT_EQ(build_network_info("x"), "<kaveli_network_info>\nx\n</kaveli_network_info>");
}

TEST(hub_datagram, request_without_recipients_addresses_everyone) {
  const auto r = parse_hub_datagram(build_discovery_request("", "1|2|3|4"));
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_FALSE(r.items[0].has_recipients);
  EXPECT_TRUE(is_addressed(r.items[0].recipients, "anyone"));
  EXPECT_TRUE(is_addressed("stage|render-01", "render-01"));
  EXPECT_FALSE(is_addressed("stage|render-01", "render-02"));
}

TEST(hub_datagram, multi_line_values_and_crlf_lines) {
  const auto r = parse_hub_datagram(
      "<server_discovery_request>\r\n<recipients>\r\na\r\nb\r\n</recipients>\r\n<ports>\r\n1|2|3|4\r\n</ports>\r\n"
      "</server_discovery_request>\r\n");
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].recipients, "a\nb");
  EXPECT_EQ(r.items[0].ports, "1|2|3|4");
}

TEST(hub_datagram, malformed_elements_are_dropped_with_an_error) {
  struct case_t {
    const char* name;
    std::string text;
  };
  const case_t cases[] = {
      {"truncated request", "<server_discovery_request>\n<ports>\n1|2|3|4\n"},
      {"unclosed reply", "<server_discovery_reply>\n<server_name>\nx\n</server_name>\n"},
      {"path in server name", build_remove_server("../../etc", "")},
      {"empty server name", build_discovery_reply("", "", "1|2|3|4")},
      {"beacon address", build_name_ip_beacon("a", "999.1.1.1")},
      {"beacon name", build_name_ip_beacon("a/b", "1.1.1.1")},
      {"beacon missing ip", "<kaveli_name_ip> <name/> a <ip/> </kaveli_name_ip>"},
      {"beacon truncated", "<kaveli_name_ip> <name/> a <ip/> 1.1.1.1"},
      {"network info without id", "<kaveli_network_info>\n</kaveli_network_info>"},
      {"network info unclosed", "<kaveli_network_info>\nid"},
      {"identity query unclosed", "<get_local_kaveli_id>"},
      {"event unclosed", "<udp_event_message> <tolvi_event_v2>"},
      {"oversize", std::string(max_hub_datagram_size + 1, ' ')},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = parse_hub_datagram(c.text);
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(r.errors.size(), 1u);
  }
  // A bad element does not take the good one after it along.
  const auto r = parse_hub_datagram(build_name_ip_beacon("a", "x") + build_name_ip_beacon("b", "1.2.3.4"));
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].server_name, "b");
}

TEST(hub_datagram, empty_and_foreign_texts_give_nothing) {
  for (const char* text : {"", "   \n", "hello world", "<kaveli_name_ip_other>"}) {
    const auto r = parse_hub_datagram(text);
    EXPECT_TRUE(r.items.empty());
    EXPECT_TRUE(r.errors.empty());
  }
}

TEST(hub_datagram, items_per_datagram_are_capped) {
  std::string text;
  for (std::size_t i = 0; i < max_hub_datagram_items + 3; ++i) text += build_identity_query();
  const auto r = parse_hub_datagram(text);
  EXPECT_EQ(r.items.size(), max_hub_datagram_items);
  EXPECT_EQ(r.errors.size(), 1u);
}

TEST(hub_datagram, ports_need_four_usable_numbers) {
  EXPECT_EQ(parse_ports("6001|6002|6003|6004"), (std::array<int, 4>{6001, 6002, 6003, 6004}));
  EXPECT_EQ(parse_ports("6001x|6002|6003|6004|9"), (std::array<int, 4>{6001, 6002, 6003, 6004}));
  EXPECT_EQ(join_ports({1, 2, 3, 4}), "1|2|3|4");
  for (const char* bad : {"", "1|2|3", "1|2|x|4", "1|2|0|4", "1|2|65536|4", "1|2|99999999999999999999|4"}) {
    EXPECT_FALSE(parse_ports(bad)) << bad;
  }
}

}  // namespace
}  // namespace ulra::socket
