#include "ulra/socket/hub_message.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace ulra::socket {
namespace {

TEST(hub_message, type_is_little_endian_and_needs_a_payload) {
  const std::string m = build_typed_message(0x01020304u, "xy");
  EXPECT_EQ(m, std::string("\x04\x03\x02\x01xy", 6));
  const auto parsed = parse_typed_message(m);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->type, 0x01020304u);
  EXPECT_EQ(parsed->payload, "xy");

  EXPECT_FALSE(parse_typed_message(std::string("\x04\x03\x02\x01", 4)));
  const std::string five_bytes("\xff\xff\xff\xff!", 5);
  const auto five = parse_typed_message(five_bytes);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->type, 0xFFFFFFFFu);
  EXPECT_EQ(five->payload, "!");
}

TEST(hub_message, dispatcher_calls_handlers_and_keeps_the_rest) {
  typed_message_dispatcher d;
  std::vector<std::string> seen;
  d.set_handler(7, [&](const std::string& payload, const std::string& host, const std::string& ip) {
    seen.push_back(payload + "|" + host + "|" + ip);
  });
  const std::string four = build_typed_message(7, "").substr(0, 4);
  EXPECT_TRUE(d.dispatch(build_typed_message(7, "p"), "b", "10.0.0.2"));
  EXPECT_FALSE(d.dispatch(four, "b", "10.0.0.2"));  // 4 bytes: unhandled even with a handler
  EXPECT_FALSE(d.dispatch(build_typed_message(8, "q"), "b", "10.0.0.2"));
  EXPECT_EQ(seen, std::vector<std::string>{"p|b|10.0.0.2"});
  EXPECT_EQ(d.take_unhandled(), (std::vector<std::string>{four, build_typed_message(8, "q")}));
  EXPECT_TRUE(d.take_unhandled().empty());

  d.remove_handler(7);
  EXPECT_FALSE(d.dispatch(build_typed_message(7, "p"), "b", ""));
}

TEST(hub_message, a_handler_may_replace_itself) {
  typed_message_dispatcher d;
  int calls = 0;
  d.set_handler(1, [&](const std::string&, const std::string&, const std::string&) {
    ++calls;
    d.set_handler(1, nullptr);
  });
  d.dispatch(build_typed_message(1, "a"), "h", "");
  d.dispatch(build_typed_message(1, "a"), "h", "");  // empty handler: kept as unhandled
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(d.unhandled_count(), 1u);
}

TEST(hub_message, unhandled_list_is_bounded_and_reports_once) {
  test::log_capture capture;
  typed_message_dispatcher d;
  for (std::size_t i = 0; i < max_unhandled_messages + 10; ++i) d.dispatch("abc", "peer-x", "");
  EXPECT_EQ(d.unhandled_count(), max_unhandled_messages);
  EXPECT_EQ(d.dropped_count(), 10u);
  ASSERT_EQ(capture.size(), 1u);
  EXPECT_NE(capture.messages()[0].find("a message from peer-x was dropped"), std::string::npos);
  EXPECT_EQ(d.take_unhandled().size(), max_unhandled_messages);
  d.dispatch("abc", "peer-x", "");
  EXPECT_EQ(d.unhandled_count(), 1u);
}

}  // namespace
}  // namespace ulra::socket
