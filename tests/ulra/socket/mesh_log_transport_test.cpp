#include "ulra/socket/mesh_log_transport.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/free_port.h"
#include "support/log_capture.h"
#include "support/wait.h"
#include "tests/ulra/socket/hub_test_support.h"
#include "ulra/log_manager.h"

namespace ulra::socket {
namespace {

log_record sample(const std::string& server) {
  log_record r;
  r.sequence_number = 42;
  r.time = timing::date_time(2025, 7, 10, 4, 14, 5, 9, 250);
  r.module = "global.io.artnet";
  r.level = 2;
  r.message = "a<b & c\nd";
  r.server_name = server;
  return r;
}

TEST(network_log, record_text_round_trips) {
  const log_record r = sample("stage-b");
  const log_record back = network_log_manager::parse_record(network_log_manager::serialize_record(r));
  EXPECT_EQ(back.sequence_number, 42u);
  EXPECT_EQ(back.module, r.module);
  EXPECT_EQ(back.level, 2);
  EXPECT_EQ(back.message, r.message);
  EXPECT_EQ(back.server_name, "stage-b");

  const log_record empty = network_log_manager::parse_record("<other>\nx\n</other>\n<level>\nnot a number\n</level>\n");
  EXPECT_EQ(empty.sequence_number, ~std::uint64_t{0});
  EXPECT_EQ(empty.level, 0);
  EXPECT_EQ(empty.message, "");
}

TEST(network_log, received_records_are_logged_under_their_sender) {
  network_log_manager& log = log_manager::instance()->network_log();
  struct case_t {
    std::string server;
    std::string logged_as;
  };
  for (const case_t& c : {case_t{"stage-b", "stage-b"}, case_t{"", "unknown"}, case_t{"../../x", "unknown"}}) {
    SCOPED_TRACE(c.server);
    ulra::test::log_capture capture;
    const std::string text = network_log_manager::serialize_record(sample(c.server));
    log.on_receive(text.data(), text.size());
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "a<b & c\nd");
    EXPECT_EQ(records[0].level, 2);
    EXPECT_EQ(records[0].module, "global.io.artnet");
    EXPECT_EQ(records[0].server_name, c.logged_as);
    EXPECT_NE(records[0].sequence_number, 42u);
  }
  ulra::test::log_capture capture;
  log.on_receive(nullptr, 0);
  const std::string huge(network_log_manager::max_record_size + 1, 'x');
  log.on_receive(huge.data(), huge.size());
  EXPECT_TRUE(capture.empty());
}

// Two systems' network logs over their meshes on the loopback (A on
// 127.0.0.1 sends to B on 127.0.0.2).
TEST(network_log, records_travel_between_two_meshes) {
  const auto port = static_cast<std::uint16_t>(ulra::test::free_port());
  network_log_manager log_a(*log_manager::instance());
  network_log_manager log_b(*log_manager::instance());
  auto ta = std::make_shared<mesh_log_transport>(port);
  auto tb = std::make_shared<mesh_log_transport>(port);
  ta->connect_log(log_a);
  tb->connect_log(log_b);
  const std::vector<host_state> hosts{{"sys-a", "127.0.0.1", false}, {"sys-b", "127.0.0.2", false}};
  int peers_changed = 0;
  auto token = log_b.peers_changed.connect([&] { ++peers_changed; });
  ta->mesh().set_servers("sys-a", hosts);
  tb->mesh().set_servers("sys-b", hosts);
  EXPECT_EQ(peers_changed, 1);
  ta->set_destination("sys-a", "sys-b", true);
  tb->set_destination("sys-a", "sys-b", true);
  log_a.set_transport(ta);
  log_b.set_transport(tb);
  log_a.start();
  log_b.start();

  ulra::test::log_capture capture;
  log_record local = sample("");
  local.message = "from a";
  log_a.send(local);
  ASSERT_TRUE(ulra::test::wait_until([&] {
    for (const log_record& r : capture.records())
      if (r.message == "from a" && r.server_name == "sys-a") return true;
    return false;
  }));

  // The saved section carries the destinations to another system's mesh.
  std::ostringstream saved;
  log_a.save(saved);
  EXPECT_EQ(saved.str().rfind("<network_log_manager>\n<network>\n<mesh_network>\n", 0), 0u);
  tb->set_destination("sys-a", "sys-b", false);
  // The project data store encloses the section in an element of its own
  // and has read that opening tag when it calls `load`.
  std::istringstream in("<network_log_manager>\n" + saved.str() + "\n</network_log_manager>\n");
  std::string word;
  in >> word;
  log_b.load(in);
  EXPECT_TRUE(tb->has_destination("sys-a", "sys-b"));

  std::istringstream empty("</network_log_manager>\n");
  log_b.load(empty);
  EXPECT_TRUE(tb->has_destination("sys-a", "sys-b"));

  log_a.stop();
  log_b.stop();
  log_a.set_transport(nullptr);
  log_b.set_transport(nullptr);
}

}  // namespace
}  // namespace ulra::socket
