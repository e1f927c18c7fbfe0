// The log manager's records: acceptance, module names, the bounded store,
// queries and the log line.

#include "ulra/log_manager.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "log_fixture.h"
#include "ulra/exit_signal.h"

namespace {

using ulra::log_manager;
using ulra::log_record;
using ulra::timing::date_time;

constexpr std::uint32_t all_levels = 1u << ulra::log_level_all;

class log_manager_test : public ulra::test::log_fixture {};

TEST_F(log_manager_test, opening_records_take_the_first_sequence_numbers) {
  auto m = make();
  const auto records = m->get_messages("", all_levels);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].sequence_number, 0u);
  EXPECT_EQ(records[0].message, "Kaveli 11.5.13437");
  EXPECT_EQ(records[1].sequence_number, 1u);
  EXPECT_EQ(records[1].message, "Beginning of log file.");
  EXPECT_EQ(records[1].level, ulra::log_level_info);
  EXPECT_EQ(records[1].module, "global");
}

TEST_F(log_manager_test, discarded_levels_leave_every_list_unchanged) {
  auto m = make();
  const auto modules = m->get_modules();
  const auto next = m->next_sequence_number();
  for (int level : {3, 6, 7, -1, 5}) m->log("x", level, "io.dropped", date_time::now(), "");
  EXPECT_EQ(m->next_sequence_number(), next);
  EXPECT_EQ(m->get_modules(), modules);
  EXPECT_EQ(m->get_messages("", all_levels).size(), 2u);
  m->shutdown();
  EXPECT_EQ(ulra::test::read_file(m->get_log_file_name()).find("x\n"), std::string::npos);
}

TEST_F(log_manager_test, verbose_is_admitted_only_while_its_filter_bit_is_set) {
  auto m = make();
  EXPECT_EQ(m->get_level_filter().value(), 31u);
  m->log("quiet", ulra::log_level_verbose, "", date_time::now(), "");
  m->set_level_filter_bit(ulra::log_level_verbose, true);
  m->log("loud", ulra::log_level_verbose, "", date_time::now(), "");
  const auto v = m->get_messages("", 1u << ulra::log_level_verbose);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].message, "loud");
  m->shutdown();
  const std::string file = ulra::test::read_file(m->get_log_file_name());
  EXPECT_NE(file.find("[global] - VERBOSE : loud\n"), std::string::npos);
  EXPECT_EQ(file.find("quiet"), std::string::npos);
}

TEST_F(log_manager_test, modules_are_rooted_and_listed_with_their_parents) {
  auto m = make();
  struct row {
    const char* given;
    const char* stored;
  };
  const row rows[] = {
      {"", "global"},
      {"io.artnet", "global.io.artnet"},
      {"global.media", "global.media"},
      {"globalx", "global.globalx"},  // shares the root's letters only: rooted like any other
      {"gl", "global.gl"},
      {"global", "global"},
      {"io.audio.asio_driver", "global.io.audio.asio_driver"},
  };
  for (const auto& r : rows) m->log("m", ulra::log_level_info, r.given, date_time::now(), "");
  const auto records = m->get_messages("", all_levels);
  ASSERT_EQ(records.size(), 2u + std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(records[2 + i].module, rows[i].stored) << rows[i].given;

  const std::vector<std::string> expected = {"global",
                                             "global.gl",
                                             "global.globalx",
                                             "global.io",
                                             "global.io.artnet",
                                             "global.io.audio",
                                             "global.io.audio.asio_driver",
                                             "global.media"};
  EXPECT_EQ(m->get_modules(), expected);
  EXPECT_TRUE(m->has_module("global.io.audio"));
  EXPECT_FALSE(m->has_module("io.artnet"));
}

TEST_F(log_manager_test, store_keeps_the_newest_records_of_each_level) {
  auto m = make(/*cap=*/5);
  // Interleave ERRORs so the kept WARNINGs' sequence numbers have gaps.
  for (int i = 0; i < 6; ++i) {
    m->log("w" + std::to_string(i), ulra::log_level_warning, "", date_time::now(), "");
    m->log("e" + std::to_string(i), ulra::log_level_error, "", date_time::now(), "");
  }
  const auto warnings = m->get_messages("", 1u << ulra::log_level_warning);
  ASSERT_EQ(warnings.size(), 5u);
  EXPECT_EQ(warnings.front().message, "w1");
  EXPECT_EQ(warnings.back().message, "w5");
  for (std::size_t i = 1; i < warnings.size(); ++i)
    EXPECT_EQ(warnings[i].sequence_number, warnings[i - 1].sequence_number + 2);
  EXPECT_EQ(m->get_messages("", 1u << ulra::log_level_error).size(), 5u);
  EXPECT_EQ(m->get_messages("", 1u << ulra::log_level_info).size(), 2u);  // untouched by the others

  // After a clear the next records of a level are all kept again.
  m->clear_messages();
  for (int i = 0; i < 5; ++i) m->log("again", ulra::log_level_warning, "", date_time::now(), "");
  EXPECT_EQ(m->get_messages("", all_levels).size(), 5u);

  m->shutdown();  // the file keeps everything
  const std::string file = ulra::test::read_file(m->get_log_file_name());
  EXPECT_NE(file.find("WARNING : w0\n"), std::string::npos);
}

TEST_F(log_manager_test, queries_filter_by_module_prefix_level_bits_and_sequence) {
  auto m = make();
  m->log("a", ulra::log_level_error, "io.artnet", date_time::now(), "");    // 2
  m->log("b", ulra::log_level_warning, "io.artnet", date_time::now(), "");  // 3
  m->log("c", ulra::log_level_error, "media", date_time::now(), "");        // 4
  m->log("d", ulra::log_level_error, "io.midi", date_time::now(), "");      // 5
  auto messages = [](const std::vector<log_record>& rs) {
    std::string s;
    for (const auto& r : rs) s += r.message;
    return s;
  };
  EXPECT_EQ(messages(m->get_messages("global.io", 1u << ulra::log_level_error)), "ad");
  EXPECT_EQ(messages(m->get_messages("global.io", all_levels)), "abd");
  EXPECT_EQ(messages(m->get_messages("global.io", 0)), "");
  EXPECT_EQ(messages(m->get_messages_since("", all_levels | 0x3f, 3)), "bcd");
  EXPECT_EQ(messages(m->get_messages_since("global.media", 1u << ulra::log_level_error, 5)), "");
}

TEST_F(log_manager_test, local_records_carry_the_lower_case_host_name) {
  auto m = make();
  m->log("unset", ulra::log_level_info, "", date_time::now(), "");
  log_manager::set_host_name_source(+[] { return std::string("Stage-HOST1"); });
  m->log("set", ulra::log_level_info, "", date_time::now(), "");
  m->log("remote", ulra::log_level_info, "", date_time::now(), "OtherHost");
  const auto r = m->get_messages("", all_levels);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[2].server_name, "localhost");
  EXPECT_EQ(r[3].server_name, "stage-host1");
  EXPECT_EQ(r[4].server_name, "OtherHost");
}

TEST(log_line, layout_matches_the_file_format) {
  log_record r;
  r.time = date_time(2025, 7, 10, 4, 14, 5, 9, 250);
  r.module = "global.io.artnet";
  r.level = ulra::log_level_warning;
  r.message = "X";
  r.server_name = "host1";
  EXPECT_EQ(log_manager::format_line(r), "2025/07/10 - 14:05:09 - host1 - [global.io.artnet] - WARNING : X");
  r.server_name.clear();
  r.message = "two\nlines";
  r.level = ulra::log_level_android;
  EXPECT_EQ(log_manager::format_line(r), "2025/07/10 - 14:05:09 - [global.io.artnet] - ANDROID : two\nlines");

  EXPECT_EQ(log_manager::level_name(0), "INFO");
  EXPECT_EQ(log_manager::level_name(5), "VERBOSE");
  EXPECT_EQ(log_manager::level_name(6), "");
  EXPECT_EQ(log_manager::level_name(-1), "");
}

TEST_F(log_manager_test, shutdown_writes_everything_then_discards) {
  auto m = make();
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&m, t] {
      for (int i = 0; i < 100; ++i) m->log("t" + std::to_string(t) + "#" + std::to_string(i), 0, "", date_time::now(), "");
    });
  for (auto& w : writers) w.join();
  m->shutdown();  // the writer is in its hour-long pause: shutdown wakes it
  const auto next = m->next_sequence_number();
  m->log("late", ulra::log_level_error, "", date_time::now(), "");
  m->shutdown();  // harmless
  EXPECT_EQ(m->next_sequence_number(), next);
  EXPECT_TRUE(m->is_closed());

  const std::string file = ulra::test::read_file(m->get_log_file_name());
  std::size_t lines = 0;
  for (char c : file) lines += c == '\n';
  EXPECT_EQ(lines, 402u);
  EXPECT_EQ(file.find("late"), std::string::npos);
}

TEST_F(log_manager_test, exit_signal_shuts_the_log_down) {
  auto m = make();
  m->log("before exit", ulra::log_level_info, "", date_time::now(), "");
  ulra::system::exit_signal().emit();
  EXPECT_TRUE(m->is_closed());
  EXPECT_NE(ulra::test::read_file(m->get_log_file_name()).find("before exit\n"), std::string::npos);
  // The process-wide log manager heard the signal too; the next use creates a
  // fresh one for the tests that follow.
  log_manager::destroy();
}

}  // namespace
