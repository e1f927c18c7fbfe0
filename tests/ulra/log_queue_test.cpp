// The writer's bounded queue under a flood, the marks that losses leave in
// the file, roll-over while flooded, and writers that share a logs folder.

#include <gtest/gtest.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log_fixture.h"
#include "support/wait.h"
#include "ulra/log_manager.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ulra::log_manager;
using ulra::log_overflow_policy;
using ulra::test::read_file;
using ulra::test::wait_until;
using ulra::timing::date_time;

constexpr std::uint32_t all_levels = 1u << ulra::log_level_all;

// Holds the writer inside its next file write until opened, so a test knows
// exactly which records the writer has taken.
class writer_gate {
 public:
  log_manager::file_write_function function() {
    return [this](const std::string&, int fd, const char* data, std::size_t size) -> long {
      std::unique_lock<std::mutex> lock(mutex_);
      entered_ = true;
      open_changed_.wait(lock, [this] { return open_; });
      return ::write(fd, data, size);
    };
  }
  bool wait_entered() {
    return wait_until([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      return entered_;
    });
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    open_changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_changed_;
  bool entered_ = false;
  bool open_ = false;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The sum of the counts of the file's lines about records a full queue left
// out.
std::uint64_t queue_losses_marked(const std::string& text) {
  std::uint64_t sum = 0;
  for (const auto& line : lines_of(text)) {
    const std::size_t at = line.find("ERROR : Log records lost: ");
    if (at == std::string::npos || line.find("the log writer's queue was full") == std::string::npos) continue;
    sum += std::stoull(line.substr(at + 26));
  }
  return sum;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class log_queue_test : public ulra::test::log_fixture {
 protected:
  static std::string line(const char* level, const std::string& message) {
    return "2025/07/10 - 09:03:07 - localhost - [global] - " + std::string(level) + " : " + message + "\n";
  }
  static std::string opening_lines() {
    return line("INFO", "Kaveli 11.5.13437") + line("INFO", "Beginning of log file.");
  }
};

// The bound holds by records and by bytes alike: the writer is woken when the
// queue is half full (its period is an hour), records past the bound are
// left out of the file and counted, and the file says how many and when,
// right after the records that made it.
TEST_F(log_queue_test, records_past_the_bound_are_counted_and_marked_in_the_file) {
  struct row {
    const char* name;
    bool by_bytes;
  };
  // Every record here counts as its three texts plus the size of a record.
  constexpr std::size_t record_bytes = sizeof(ulra::log_record) + 3 + 6 + 9;  // "a00", "global", "localhost"
  for (const row r : {row{"ten records", false}, row{"ten records' bytes", true}}) {
    SCOPED_TRACE(r.name);
    writer_gate gate;
    auto m = make();
    EXPECT_EQ(m->overflow_policy(), log_overflow_policy::drop);
    if (r.by_bytes)
      m->set_max_pending_bytes(10 * record_bytes);
    else
      m->set_max_pending_records(10);
    m->set_file_write_function(gate.function());
    const auto log_series = [&](char letter, int count) {
      for (int i = 0; i < count; ++i)
        m->log(std::string(1, letter) + "0" + std::to_string(i), ulra::log_level_warning, "", date_time::now(), "");
    };

    log_series('a', 5);
    ASSERT_TRUE(gate.wait_entered());  // woken at half the bound
    EXPECT_EQ(m->pending_records(), 0u);
    log_series('b', 10);
    EXPECT_EQ(m->pending_bytes(), 10 * record_bytes);
    log_series('c', 7);
    EXPECT_EQ(m->pending_records(), 10u);
    EXPECT_EQ(m->dropped_records(), 7u);
    // The store and the sequence numbers are the log window's: they keep
    // every record.
    EXPECT_EQ(m->get_messages("", all_levels).size(), 2u + 22u);
    EXPECT_EQ(m->next_sequence_number(), 24u);

    gate.open();
    m->shutdown();
    std::string expected = opening_lines();
    for (int i = 0; i < 5; ++i) expected += line("WARNING", "a0" + std::to_string(i));
    for (int i = 0; i < 10; ++i) expected += line("WARNING", "b0" + std::to_string(i));
    expected += line("ERROR",
                     "Log records lost: 7 records from 2025/07/10 - 09:03:07 to 2025/07/10 - 09:03:07 were left out "
                     "of the log file: the log writer's queue was full.");
    EXPECT_EQ(read_file(m->get_log_file_name()), expected);
    EXPECT_EQ(m->unwritten_records(), 0u);
    fs::remove(m->get_log_file_name());  // the next row opens the same name
  }
}

// Threads logging flat out against a small bound: with `drop` every record
// is either in the file or counted (and the marks add up to the count); with
// `block` the callers wait for room and nothing is lost.
TEST_F(log_queue_test, a_flood_loses_only_what_it_counts_and_blocking_loses_nothing) {
  constexpr int threads = 4;
  constexpr int per_thread = 500;
  for (const auto policy : {log_overflow_policy::drop, log_overflow_policy::block}) {
    SCOPED_TRACE(static_cast<int>(policy));
    auto m = make(500, 1);
    m->set_max_pending_records(16);
    m->set_overflow_policy(policy);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&m, t] {
        for (int i = 0; i < per_thread; ++i)
          m->log("t" + std::to_string(t) + " #" + std::to_string(i), ulra::log_level_info, "", date_time::now(), "");
      });
    // The log window reads the store meanwhile: records the writer is done
    // with are reused, never while a reader still holds them.
    std::atomic<bool> flooding{true};
    std::size_t torn = 0;
    std::thread reader([&] {
      while (flooding.load()) {
        for (const auto& r : m->get_messages("global", all_levels))
          torn += r.level != ulra::log_level_info || r.server_name != "localhost" || r.module != "global";
      }
    });
    for (auto& th : pool) th.join();
    flooding = false;
    reader.join();
    EXPECT_EQ(torn, 0u);
    m->shutdown();

    const std::string file = read_file(m->get_log_file_name());
    const std::size_t written = count_of(file, "INFO : t");
    EXPECT_EQ(written + m->dropped_records(), std::size_t{threads * per_thread});
    EXPECT_EQ(queue_losses_marked(file), m->dropped_records());
    if (policy == log_overflow_policy::block) {
      EXPECT_EQ(m->dropped_records(), 0u);
    }
    fs::remove(m->get_log_file_name());  // the next row opens the same name
  }
}

// A file pushed past 50 MiB by a flood is rolled over after the batch that
// passed the threshold, not minutes later: the old file ends within one
// batch of it, the new one (same second: the next free name) begins with the
// opening records, and every record is in one of them or counted.
TEST_F(log_queue_test, a_flood_rolls_the_file_over_at_the_next_batch) {
  auto m = make(500, 1);
  m->set_max_pending_records(64);
  const fs::path first = m->get_log_file_name();
  const std::uintmax_t start = log_manager::max_log_file_size - 1000;
  fs::resize_file(first, start);  // sparse: nothing really written

  constexpr int threads = 4;
  constexpr int per_thread = 500;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&m, t] {
      for (int i = 0; i < per_thread; ++i)
        m->log("t" + std::to_string(t) + " #" + std::to_string(i), ulra::log_level_info, "", date_time::now(), "");
    });
  for (auto& th : pool) th.join();
  m->shutdown();

  const fs::path second = folder_ / "log_2025-07-10_09h03m07s_2.txt";
  EXPECT_EQ(fs::path(m->get_log_file_name()), second);
  // One batch: at most the bound's 64 records and a loss line.
  EXPECT_GT(fs::file_size(first), log_manager::max_log_file_size);
  EXPECT_LT(fs::file_size(first), log_manager::max_log_file_size + 64 * 200);
  std::ifstream in(first, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(start));
  const std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string next = read_file(second);
  EXPECT_TRUE(next.starts_with(opening_lines())) << next.substr(0, 300);
  EXPECT_EQ(count_of(tail, "INFO : t") + count_of(next, "INFO : t") + m->dropped_records(),
            std::size_t{threads * per_thread});
  EXPECT_EQ(queue_losses_marked(tail) + queue_losses_marked(next), m->dropped_records());
}

// Two log managers of one process sharing a folder: their own temporary
// files, and the second writer of the same second gets its own log file.
TEST_F(log_queue_test, two_writers_in_one_process_keep_to_their_own_files) {
  auto a = make(500, 1);
  auto b = make(500, 1);
  EXPECT_NE(a->get_temp_file_path(), b->get_temp_file_path());
  EXPECT_EQ(a->get_log_file_name(), (folder_ / "log_2025-07-10_09h03m07s.txt").string());
  EXPECT_EQ(b->get_log_file_name(), (folder_ / "log_2025-07-10_09h03m07s_2.txt").string());
  constexpr int per_writer = 2000;
  std::thread ta([&] {
    for (int i = 0; i < per_writer; ++i) a->log("from a #" + std::to_string(i), 0, "", date_time::now(), "");
  });
  std::thread tb([&] {
    for (int i = 0; i < per_writer; ++i) b->log("from b #" + std::to_string(i), 0, "", date_time::now(), "");
  });
  ta.join();
  tb.join();
  a->shutdown();
  b->shutdown();
  const std::string file_a = read_file(a->get_log_file_name());
  const std::string file_b = read_file(b->get_log_file_name());
  EXPECT_EQ(count_of(file_a, "INFO : from a #"), std::size_t{per_writer});
  EXPECT_EQ(count_of(file_a, "from b"), 0u);
  EXPECT_EQ(count_of(file_b, "INFO : from b #"), std::size_t{per_writer});
  EXPECT_EQ(count_of(file_b, "from a"), 0u);
  EXPECT_FALSE(fs::exists(a->get_temp_file_path()));
  EXPECT_FALSE(fs::exists(b->get_temp_file_path()));
}

// --- two processes -------------------------------------------------------------

constexpr int child_records = 20'000;

// The child side of the next test: this binary, started again with the
// folder and a tag in its environment. Skipped in an ordinary run.
TEST(log_two_processes_child, writes_tagged_records) {
  const char* folder = std::getenv("ULRA_LOG_CHILD_FOLDER");
  const char* tag = std::getenv("ULRA_LOG_CHILD_TAG");
  if (!folder || !tag) GTEST_SKIP() << "runs only as the child of log_queue_test.two_processes_*";
  const char* sync = std::getenv("ULRA_LOG_CHILD_SYNC");
  ASSERT_NE(sync, nullptr);
  // Both children hold their log files at the same time: each logs only once
  // both have opened theirs and ends only once both have logged. (A writer
  // that has ended lets a later one of the same second append to its file,
  // as a restart does; that is not what this test is about.)
  const auto meet = [&](const std::string& step) {
    std::ofstream(fs::path(sync) / (step + "_" + tag)).put('\n');
    return wait_until(
        [&] {
          int n = 0;
          for (const auto& e : fs::directory_iterator(sync)) n += e.path().filename().string().starts_with(step + "_");
          return n >= 2;
        },
        std::chrono::seconds(60));
  };
  const std::string saved = log_manager::log_folder_;
  log_manager::log_folder_ = folder;
  {
    log_manager m("log.txt", 500, 1);
    EXPECT_TRUE(meet("open"));
    for (int i = 0; i < child_records; ++i)
      m.log(std::string(tag) + " #" + std::to_string(i), ulra::log_level_info, "", date_time::now(), "");
    m.flush_pending();
    EXPECT_TRUE(meet("logged"));
    m.shutdown();
    EXPECT_EQ(m.dropped_records(), 0u);
  }
  log_manager::log_folder_ = saved;
}

pid_t spawn_child(const fs::path& folder, const fs::path& sync, const std::string& tag) {
  std::vector<std::string> env_text = {"ULRA_LOG_CHILD_FOLDER=" + folder.string(), "ULRA_LOG_CHILD_TAG=" + tag,
                                       "ULRA_LOG_CHILD_SYNC=" + sync.string()};
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=log_two_processes_child.writes_tagged_records";
  char* argv[] = {exe.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Two processes logging into one folder at the same time: each record is in
// exactly one file, no file holds records of both, no NUL bytes, and no
// temporary file stays behind.
TEST_F(log_queue_test, two_processes_sharing_a_logs_folder_never_mix_their_files) {
  // The children's meeting points, outside the logs folder.
  const fs::path sync = folder_.string() + "_sync";
  fs::create_directories(sync);
  struct remove_sync {
    fs::path path;
    ~remove_sync() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } remove_sync_folder{sync};
  const pid_t alpha = spawn_child(folder_, sync, "alpha");
  const pid_t beta = spawn_child(folder_, sync, "beta");
  ASSERT_GT(alpha, 0);
  ASSERT_GT(beta, 0);
  for (const pid_t pid : {alpha, beta}) {
    int status = -1;
    const bool ended = wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(120));
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  std::map<std::string, std::size_t> records;  // per tag, over all files
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.starts_with("log_") && name.ends_with(".txt")) << name;
    ++files;
    const std::string text = read_file(entry.path());
    EXPECT_EQ(text.find('\0'), std::string::npos) << name;
    std::set<std::string> tags;
    for (const auto& l : lines_of(text)) {
      const std::size_t at = l.find("INFO : ");
      ASSERT_NE(at, std::string::npos) << name << ": " << l;
      const std::string message = l.substr(at + 7);
      if (message == "Kaveli 11.5.13437" || message == "Beginning of log file.") continue;
      const std::string tag = message.substr(0, message.find(' '));
      tags.insert(tag);
      ++records[tag];
    }
    EXPECT_LE(tags.size(), 1u) << name;
  }
  EXPECT_GE(files, 2u);
  EXPECT_EQ(records["alpha"], std::size_t{child_records});
  EXPECT_EQ(records["beta"], std::size_t{child_records});
}

}  // namespace
