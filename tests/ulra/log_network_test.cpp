// The network part of the log, over a fake transport.

#include "ulra/network_log_manager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "log_fixture.h"
#include "ulra/log_manager.h"

namespace {

using ulra::log_manager;
using ulra::log_record;
using ulra::timing::date_time;

class fake_transport : public ulra::log_transport {
 public:
  void start() override { ++starts; }
  void stop() override { ++stops; }
  bool has_destinations() const override { return destinations; }
  void send(const char* bytes, std::size_t length) override {
    std::lock_guard<std::mutex> lock(mutex);
    sent.emplace_back(bytes, length);
  }
  std::string own_name() const override { return "stage-a"; }

  std::vector<std::string> sent_texts() {
    std::lock_guard<std::mutex> lock(mutex);
    return sent;
  }

  std::atomic<int> starts{0};
  std::atomic<int> stops{0};
  std::atomic<bool> destinations{true};
  std::mutex mutex;
  std::vector<std::string> sent;
};

class log_network_test : public ulra::test::log_fixture {};

TEST(log_network, record_text_escapes_markup_and_line_feeds) {
  log_record r;
  r.sequence_number = 42;
  r.time = date_time(2025, 7, 10, 4, 14, 5, 9, 250);
  r.module = "global.io.artnet";
  r.level = 2;
  r.message = "a<b & c\nd";
  r.server_name = "stage-a";
  EXPECT_EQ(ulra::network_log_manager::serialize_record(r),
            "<id>\n42\n</id>\n"
            "<time>\n2025 7 4 10 14 5 9 250\n</time>\n"
            "<module>\nglobal.io.artnet\n</module>\n"
            "<level>\n2\n</level>\n"
            "<message>\na&lt;b &amp; c&#xA;d\n</message>\n"
            "<server_name>\nstage-a\n</server_name>\n");
}

TEST_F(log_network_test, without_a_transport_logging_works_locally) {
  auto m = make();
  m->log("local only", 0, "", date_time::now(), "");
  EXPECT_EQ(m->get_messages("", 1u << ulra::log_level_all).size(), 3u);
  m->shutdown();
}

TEST_F(log_network_test, local_records_are_sent_with_the_mesh_name_and_received_ones_are_not) {
  auto m = make();
  auto t = std::make_shared<fake_transport>();
  m->network_log().set_transport(t);
  EXPECT_EQ(t->starts.load(), 1);  // the writer had started the network log already

  m->log("mine", ulra::log_level_warning, "io.artnet", date_time::now(), "");
  ASSERT_EQ(t->sent_texts().size(), 1u);
  EXPECT_NE(t->sent_texts()[0].find("<message>\nmine\n</message>\n<server_name>\nstage-a\n</server_name>\n"),
            std::string::npos);

  log_record remote;
  remote.sequence_number = 9000;
  remote.module = "global.io.artnet";
  remote.level = ulra::log_level_error;
  remote.message = "from b";
  remote.server_name = "B";
  const auto next = m->next_sequence_number();
  m->network_log().receive(remote);
  EXPECT_EQ(t->sent_texts().size(), 1u);  // never sent on
  const auto got = m->get_messages_since("", 1u << ulra::log_level_all, static_cast<std::int64_t>(next));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sequence_number, next);
  EXPECT_EQ(got[0].server_name, "B");
  EXPECT_EQ(got[0].module, "global.io.artnet");
  EXPECT_EQ(got[0].time.year(), 2025);  // the local receive time

  // A received record without a server name counts as this system's own.
  remote.server_name.clear();
  m->network_log().receive(remote);
  EXPECT_EQ(t->sent_texts().size(), 2u);

  // Nothing is sent while there is no other system.
  t->destinations = false;
  m->log("alone", 0, "", date_time::now(), "");
  EXPECT_EQ(t->sent_texts().size(), 2u);

  m->shutdown();
  EXPECT_EQ(t->stops.load(), 1);
  const std::string file = ulra::test::read_file(m->get_log_file_name());
  EXPECT_NE(file.find(" - B - [global.io.artnet] - ERROR : from b\n"), std::string::npos);
}

TEST_F(log_network_test, quick_exit_leaves_the_network_running) {
  auto m = make();
  auto t = std::make_shared<fake_transport>();
  m->network_log().set_transport(t);
  m->set_stop_network_at_end(false);
  m->shutdown();
  EXPECT_EQ(t->stops.load(), 0);
  m->network_log().set_transport(nullptr);
}

TEST_F(log_network_test, peers_changed_marks_the_server_list) {
  auto m = make();
  EXPECT_TRUE(m->exchange_servers_changed(false));
  EXPECT_FALSE(m->exchange_servers_changed(false));
  m->network_log().peers_changed.emit();
  EXPECT_TRUE(m->exchange_servers_changed(false));
  m->shutdown();
}

}  // namespace
