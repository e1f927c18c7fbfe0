#pragma once
// Helpers of the hub and mesh tests: an inbox filled from any thread, and
// re-running a test inside a private network namespace (for multicast and
// broadcast, which must never reach a real interface).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "support/wait.h"

namespace ulra::socket::test {

// Collects byte strings from any thread.
class inbox {
 public:
  void add(std::string s) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(s));
  }
  std::vector<std::string> items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
  }
  std::size_t size() const { return items().size(); }
  bool wait_for(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    return ulra::test::wait_until([&] { return size() >= n; }, limit);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> items_;
};

inline bool in_private_netns() {
  return std::getenv("ULRA_TEST_PRIVATE_NETNS") != nullptr;
}

enum class netns_place { child, parent_done, parent_skipped, unavailable };

// Runs the current test again in a fresh network namespace (`unshare -n`,
// loopback up with multicast and 127.0.0.2 added) and reports its outcome
// here. In the child the test body goes on; the parent returns (use
// ULRA_RUN_IN_PRIVATE_NETNS).
inline netns_place enter_private_netns() {
  if (in_private_netns()) {
    static const bool ready = std::system("ip link set lo up multicast on") == 0 &&
                              std::system("ip addr add 127.0.0.2/8 dev lo 2>/dev/null; true") == 0;
    if (!ready) ADD_FAILURE() << "cannot bring the loopback device up in the namespace";
    return netns_place::child;
  }
  if (std::system("unshare -n true >/dev/null 2>&1") != 0) return netns_place::unavailable;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  const std::string log = ::testing::TempDir() + "netns_" + name + ".log";
  const std::string command = "ULRA_TEST_PRIVATE_NETNS=1 timeout 120 unshare -n /proc/" + std::to_string(::getpid()) +
                              "/exe --gtest_filter=" + name + " > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  if (status != 0) ADD_FAILURE() << "the test failed in its network namespace:\n" << text.str();
  if (text.str().find("[  SKIPPED ]") != std::string::npos) return netns_place::parent_skipped;
  return netns_place::parent_done;
}

}  // namespace ulra::socket::test

#define ULRA_RUN_IN_PRIVATE_NETNS()                                                                              \
  do {                                                                                                           \
    const auto place_ = ::ulra::socket::test::enter_private_netns();                                             \
    if (place_ == ::ulra::socket::test::netns_place::unavailable)                                                \
      GTEST_SKIP() << "network namespaces cannot be made here (unshare -n failed); multicast and broadcast "     \
                      "stay off real networks";                                                                  \
    if (place_ == ::ulra::socket::test::netns_place::parent_skipped) GTEST_SKIP() << "skipped in the namespace"; \
    if (place_ == ::ulra::socket::test::netns_place::parent_done) return;                                        \
  } while (false)
