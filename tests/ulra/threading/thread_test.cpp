#include "ulra/threading/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "ulra/monitoring/profiler_repository.h"
#include "ulra/threading/crash_policy.h"
#include "ulra/threading/event_log.h"

namespace {

using ulra::test::captured_record;
using ulra::test::report_capture;

// A worker in the shape every worker of the program has: its own
// keep-running flag under its own mutex, cleared by the owner before `stop`.
class test_worker : public ulra::threading::thread {
 public:
  explicit test_worker(std::string name, std::function<void()> body = {})
      : thread(std::move(name)), body_(std::move(body)) {}
  ~test_worker() override {
    request_stop();
    stop();
  }

  // The flag is raised before the thread exists, so a stop requested right
  // after `launch` cannot be overwritten by the new thread.
  void launch(void* argument = nullptr) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      keep_running_ = true;
    }
    start(argument);
  }
  void request_stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    keep_running_ = false;
    changed_.notify_all();
  }

  std::atomic<int> runs{0};
  std::atomic<int> pre_executes{0};
  std::atomic<void*> last_argument{nullptr};
  std::atomic<std::uint32_t> tid_inside{0};
  std::string os_name_inside;  // written by the worker, read after stop

 private:
  void pre_execute() override { ++pre_executes; }
  void execute(void* argument) override {
    ++runs;
    last_argument = argument;
    tid_inside = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    char buffer[64] = {};
    ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
    os_name_inside = buffer;
    if (body_) {
      body_();
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !keep_running_; });
  }

  std::function<void()> body_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool keep_running_ = false;
};

TEST(thread_test, start_stop_and_restart) {
  report_capture capture;
  test_worker worker("decoder");
  EXPECT_FALSE(worker.stop());  // never started: returns at once
  EXPECT_EQ(worker.get_thread_id(), 0u);

  int payload = 0;
  worker.launch(&payload);
  EXPECT_TRUE(worker.is_running());
  worker.request_stop();
  EXPECT_TRUE(worker.stop());
  EXPECT_FALSE(worker.is_running());
  EXPECT_FALSE(worker.stop());  // the run is closed
  EXPECT_EQ(worker.runs.load(), 1);
  EXPECT_EQ(worker.pre_executes.load(), 1);
  EXPECT_EQ(worker.last_argument.load(), &payload);
  EXPECT_EQ(worker.get_thread_id(), worker.tid_inside.load());
  EXPECT_NE(worker.get_thread_id(), 0u);

  // A finished run that was never stopped is closed by the next start.
  worker.launch();
  worker.request_stop();
  worker.join();
  worker.launch();
  worker.request_stop();
  EXPECT_TRUE(worker.stop());
  EXPECT_EQ(worker.runs.load(), 3);
  EXPECT_EQ(worker.last_argument.load(), nullptr);

  const std::vector<captured_record> one_run = {{3, "thread", "decoder started."}, {3, "thread", "decoder finished."}};
  std::vector<captured_record> expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), one_run.begin(), one_run.end());
  EXPECT_EQ(capture.records("thread"), expected);
  EXPECT_TRUE(capture.expressions().empty());
}

TEST(thread_test, destroying_a_never_started_or_finished_worker_does_not_block) {
  { test_worker idle("idle"); }
  {
    test_worker quick("quick", [] {});
    quick.launch();
    quick.join();
  }  // the destructor consumes the finished run
}

TEST(thread_test, names_keep_their_full_text_and_the_os_name_is_cut_to_15_characters) {
  struct case_t {
    std::string name;
    std::string os_name;
  };
  const std::vector<case_t> cases = {
      {"async", "async"},
      {"exactly 15 char", "exactly 15 char"},
      {"media task executor 3", "media task exec"},
  };
  report_capture capture;
  auto& profiler = ulra::monitoring::profiler_repository::instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_worker worker(c.name, [] {});
    worker.launch();
    EXPECT_TRUE(worker.stop());
    EXPECT_EQ(worker.os_name_inside, c.os_name);
    EXPECT_EQ(worker.get_name(), c.name);
    EXPECT_EQ(profiler.active().get_thread_name(worker.get_thread_id()), c.name);
  }
  const auto records = capture.records("thread");
  ASSERT_EQ(records.size(), 2 * cases.size());
  EXPECT_EQ(records.back().text, "media task executor 3 finished.");
}

struct crash_case {
  const char* name;
  std::function<void()> body;
  std::string error_text;
  bool event_log_entry;
};

std::mutex event_mutex;
std::vector<std::string> event_entries;

bool capture_event(const std::string& source, const std::string& message, int type) {
  std::lock_guard<std::mutex> lock(event_mutex);
  event_entries.push_back(source + "|" + message + "|" + std::to_string(type));
  return true;
}

std::vector<std::string> take_events() {
  std::lock_guard<std::mutex> lock(event_mutex);
  return std::exchange(event_entries, {});
}

std::atomic<int> restarts{0};
std::string restart_path = "unset";
void record_restart(const std::string& path) {
  restart_path = path;
  ++restarts;
}

class thread_crash_test : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_sink_ = ulra::threading::set_event_log_sink(&capture_event);
    take_events();
  }
  void TearDown() override {
    ulra::threading::set_event_log_sink(previous_sink_);
    ulra::threading::set_restart_on_thread_crash_query(nullptr);
    ulra::threading::set_restart_routine(nullptr);
  }
  ulra::threading::event_log_sink_fn previous_sink_ = nullptr;
};

TEST_F(thread_crash_test, an_escaping_exception_is_reported_and_ends_the_run) {
  const std::vector<crash_case> cases = {
      {"standard", [] { throw std::runtime_error("boom"); },
       "OSK Software just generated a boom exception in thread \"async\"\nThis thread is now stopped", false},
      {"non-standard", [] { throw 42; },
       "Kaveli 11.5.13437 just generated an uncatched exception in thread \"async\"\nThis thread is now stopped", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    report_capture capture;
    test_worker worker("async", c.body);
    worker.launch();
    EXPECT_TRUE(worker.stop());  // the run still signals its end
    const std::vector<captured_record> expected = {{3, "thread", "async started."}, {2, "thread", c.error_text}};
    EXPECT_EQ(capture.records("thread"), expected);
    const auto events = take_events();
    if (c.event_log_entry) {
      EXPECT_EQ(events, std::vector<std::string>{"Kaveli 11.5.13437|" + c.error_text + "|-1"});
    } else {
      EXPECT_TRUE(events.empty());
    }
    // The worker can run again after a crash.
    worker.launch();
    EXPECT_TRUE(worker.stop());
    EXPECT_EQ(worker.runs.load(), 2);
  }
}

TEST_F(thread_crash_test, restart_policy_calls_the_restart_routine) {
  ulra::threading::set_restart_on_thread_crash_query([] { return true; });
  {
    report_capture capture;
    test_worker worker("no routine", [] { throw std::runtime_error("x"); });
    worker.launch();
    EXPECT_TRUE(worker.stop());
    const auto records = capture.records("thread");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2], (captured_record{2, "thread", "Rebooting software to recover ... "}));
  }
  ulra::threading::set_restart_routine(&record_restart);
  restarts = 0;
  {
    report_capture capture;
    test_worker worker("with routine", [] { throw std::runtime_error("x"); });
    worker.launch();
    EXPECT_TRUE(worker.stop());
    EXPECT_EQ(restarts.load(), 1);
    EXPECT_EQ(restart_path, "");
  }
}

TEST(thread_test, owner_operations_from_the_worker_itself_are_refused_instead_of_deadlocking) {
  report_capture capture;
  std::atomic<int> stop_result{-1};
  test_worker* self = nullptr;
  test_worker worker("self stopper", [&] {
    stop_result = self->stop() ? 1 : 0;
    self->join();
  });
  self = &worker;
  worker.launch();
  EXPECT_TRUE(worker.stop());
  EXPECT_EQ(stop_result.load(), 0);
  EXPECT_EQ(capture.expressions().size(), 2u);
}

TEST(thread_test, many_workers_start_and_stop_independently) {
  constexpr int count = 48;
  std::vector<std::unique_ptr<test_worker>> workers;
  for (int i = 0; i < count; ++i) {
    workers.push_back(std::make_unique<test_worker>("worker " + std::to_string(i)));
    workers.back()->launch();
  }
  // Stop in an order unrelated to the start order.
  for (int i = count - 1; i >= 0; i -= 2) {
    workers[i]->request_stop();
    EXPECT_TRUE(workers[i]->stop());
  }
  std::vector<std::uint32_t> ids;
  for (auto& w : workers) {
    w->request_stop();
    w->stop();
    EXPECT_EQ(w->runs.load(), 1);
    ids.push_back(w->get_thread_id());
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "thread ids repeat while all ran at once";
}

}  // namespace
