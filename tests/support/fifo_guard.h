#pragma once
// A FIFO standing where a reader expects a file, for tests of readers that
// must not block on one (opening a FIFO for reading waits for a writer unless
// it is opened with O_NONBLOCK).
//
//   ulra::test::fifo_guard fifo(path);
//   reader_under_test(path);
//   EXPECT_FALSE(fifo.released_a_reader());
//
// Should the reader block anyway, the guard opens the FIFO for writing once
// `limit` has passed, which releases it, so the test fails instead of
// hanging. The FIFO itself stays (the test may check what became of it).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ulra::test {

class fifo_guard {
 public:
  explicit fifo_guard(const std::string& path, std::chrono::milliseconds limit = std::chrono::seconds(10));
  ~fifo_guard();
  fifo_guard(const fifo_guard&) = delete;
  fifo_guard& operator=(const fifo_guard&) = delete;

  bool made() const { return made_; }
  bool released_a_reader() const { return released_.load(); }

 private:
  std::string path_;
  bool made_ = false;
  std::atomic<bool> released_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // guarded by mutex_
  std::thread watcher_;
};

}  // namespace ulra::test
