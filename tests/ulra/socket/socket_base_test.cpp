#include <gtest/gtest.h>

#include <cerrno>

#include "support/report_capture.h"
#include "ulra/socket/host_info.h"
#include "ulra/socket/ipv4_text.h"
#include "ulra/socket/socket.h"
#include "ulra/socket/socket_udp.h"
#include "ulra/timing/clock.h"
#include "support/scoped_setting.h"

namespace {

using ulra::socket::socket;

TEST(socket_base, error_names_and_errno_mapping) {
  struct case_t {
    int errno_value;
    const char* name;
  } cases[] = {
      {EAGAIN, "ULRA_SOCKET_ERROR_WOULDBLOCK"},        {ECONNRESET, "ULRA_SOCKET_ERROR_CONNRESET"},
      {ECONNREFUSED, "ULRA_SOCKET_ERROR_CONNREFUSED"}, {EPIPE, "ULRA_SOCKET_ERROR_PIPE"},
      {ENOTCONN, "ULRA_SOCKET_ERROR_NOTCONN"},         {EHOSTUNREACH, "ULRA_SOCKET_ERROR_HOSTUNREACH"},
      {EMSGSIZE, "ULRA_SOCKET_ERROR_MSGSIZE"},         {EADDRINUSE, "ULRA_SOCKET_ERROR_ADDRINUSE"},
  };
  for (const auto& c : cases) EXPECT_EQ(socket::get_error_name(ulra::socket::wsa_code(c.errno_value)), c.name);

  testing::internal::CaptureStdout();
  EXPECT_EQ(socket::get_error_name(10059), "WSA_UNKNOWN_ERROR : 10059");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Default error : 10059\n");
}

TEST(socket_base, only_connection_ending_codes_mark_lost) {
  ulra::socket::socket_udp s;
  for (int code : {10035, 10004, 10060, 0}) {
    s.mark_lost(code);
    EXPECT_FALSE(s.is_lost()) << code;
  }
  for (int code : {10054, 10093, 10032, 10057}) {
    s.clear_lost();
    s.mark_lost(code);
    EXPECT_TRUE(s.is_lost()) << code;
  }
}

TEST(socket_base, library_is_started_by_first_and_ended_by_last_socket) {
  if (socket::get_library_users() != 0) GTEST_SKIP() << "another test left sockets alive";
  ulra::test::report_capture capture;
  for (int round = 0; round < 2; ++round) {
    auto a = std::make_unique<ulra::socket::socket_udp>();
    auto b = std::make_unique<ulra::socket::socket_udp>();
    EXPECT_EQ(socket::get_library_users(), 2);
    a.reset();
    b.reset();
  }
  EXPECT_EQ(socket::get_library_users(), 0);
  EXPECT_EQ(capture.count("SOCKET::start() - WSAStartup() successful"), 2);
  EXPECT_EQ(capture.count("SOCKET::end() - WSACleanup() successful"), 2);
}

class capped_logger : public ulra::socket::log_object {
 public:
  std::string get_log_module() const override { return "network.test"; }
};

TEST(socket_base, log_cap_per_second) {
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source use(clock);
  clock.set_monotonic_ms(100000);
  capped_logger logger;
  logger.set_max_logs_per_second(2);
  ulra::test::report_capture capture;
  for (int i = 0; i < 5; ++i) logger.log("record " + std::to_string(i), 1);
  // The first record opens the window (not counted), two more fit, the next
  // refused one becomes the single "TOO MANY LOGS..." record.
  auto records = capture.records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].text, "record 0");
  EXPECT_EQ(records[2].text, "record 2");
  EXPECT_EQ(records[3].text, "TOO MANY LOGS...");
  EXPECT_EQ(records[3].level, 2);
  EXPECT_EQ(records[3].module, "network.test");
  clock.advance_ms(1001);
  logger.log("after window", 0);
  EXPECT_EQ(capture.records().back().text, "after window");
  logger.set_logging_enabled(false);
  logger.log("silent", 0);
  EXPECT_EQ(capture.records().back().text, "after window");
}

TEST(socket_base, close_twice_only_empties_address) {
  ulra::socket::socket_udp s;
  s.close();
  s.set_address("10.0.0.1");
  ulra::test::report_capture capture;
  s.close();
  EXPECT_EQ(s.get_address(), "");
  EXPECT_EQ(s.get_handle(), socket::invalid_handle);
  EXPECT_TRUE(capture.records().empty());
}

TEST(ipv4_text, validation_and_conversion) {
  using ulra::string_utils::ipv4_to_uint32;
  using ulra::string_utils::is_ipv4_address;
  struct case_t {
    const char* text;
    bool valid;
    std::uint32_t value;
  } cases[] = {
      {"1.2.3.4", true, 16909060u},
      {"255.255.255.255", true, 4294967295u},
      {"0.0.0.0", false, 0},
      {"0.0.0.1", true, 1},
      {"192.168.1.256", false, 0},
      {"1.2.3", false, 0},
      {"a.b.c.d", false, 0},
      {"1..2.3.4", true, 16909060u},
      {"1.2.3.4.", true, 16909060u},
      {"010.0.0.1", true, 167772161u},
      {"", false, 0},
      {"1.2.3.4.5", false, 0},
      {"99999999999.1.1.1", false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_ipv4_address(c.text), c.valid) << c.text;
    EXPECT_EQ(ipv4_to_uint32(c.text), c.value) << c.text;
  }
}

bool fake_resolve(const std::string& name, std::string& dotted) {
  if (name == "stage-pc") {
    dotted = "192.168.2.17";
    return true;
  }
  return false;
}

TEST(host_info, resolves_dotted_texts_and_names) {
  struct case_t {
    const char* text;
    const char* ip;
    const char* broadcast;
    int last_byte;
  } cases[] = {
      {"10.0.0.5", "10.0.0.5", "10.0.0.255", 5},
      {"300.1.2.3", "300.1.2.3", "300.1.2.255", 3},  // taken as it stands
      {"stage-pc", "192.168.2.17", "192.168.2.255", 17},
      {"no-such-host", "-1", "192.168.2.255", -1},  // broadcast keeps the last value
  };
  ulra::socket::host_info h;
  {
    auto resolver = ulra::test::scoped_swap(ulra::socket::host_info::set_resolver, &fake_resolve);
    for (const auto& c : cases) {
      h.resolve(c.text);
      EXPECT_EQ(h.ip(), c.ip) << c.text;
      EXPECT_EQ(h.broadcast(), c.broadcast) << c.text;
      EXPECT_EQ(h.last_byte(), c.last_byte) << c.text;
    }
  }
  h.resolve("localhost");  // the system's resolver
  EXPECT_EQ(h.ip(), "127.0.0.1");
  EXPECT_EQ(h.broadcast(), "127.0.0.255");
  EXPECT_EQ(h.last_byte(), 1);
}

}  // namespace
