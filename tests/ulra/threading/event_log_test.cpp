#include "ulra/threading/event_log.h"

#include <gtest/gtest.h>
#include <syslog.h>

#include <string>
#include <vector>

#include "support/scoped_setting.h"

namespace ulra::threading {
namespace {

struct entry {
  std::string source, message;
  int type;
  bool operator==(const entry&) const = default;
};
std::vector<entry> g_entries;

bool keeping_sink(const std::string& source, const std::string& message, int type) {
  g_entries.push_back({source, message, type});
  return true;
}

TEST(event_log_test, entries_reach_the_sink_unchanged) {
  g_entries.clear();
  auto sink = test::scoped_swap(set_event_log_sink, &keeping_sink);
  EXPECT_TRUE(write_to_event_log("Kaveli", "Kaveli 11.5.13437 is shutting down"));
  EXPECT_TRUE(write_to_event_log("Kaveli", "100% done\nsecond line %s %n", 1));
  const std::vector<entry> expected = {{"Kaveli", "Kaveli 11.5.13437 is shutting down", event_log_information},
                                       {"Kaveli", "100% done\nsecond line %s %n", 1}};
  EXPECT_EQ(g_entries, expected);
}

TEST(event_log_test, entry_types_map_to_syslog_priorities) {
  EXPECT_EQ(syslog_priority(event_log_information), LOG_INFO);
  EXPECT_EQ(syslog_priority(1), LOG_ERR);
  EXPECT_EQ(syslog_priority(2), LOG_WARNING);
  EXPECT_EQ(syslog_priority(4), LOG_INFO);
}

}  // namespace
}  // namespace ulra::threading
