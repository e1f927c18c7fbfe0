#pragma once
// Scoped guards for process-wide settings that a test changes (a sink, a
// resolver, a default rate, a folder): the old value comes back when the
// guard goes out of scope, so a failed assertion half-way through a test
// cannot leak the setting into the tests after it.
//
//   auto sink = test::scoped_swap(threading::set_event_log_sink, &failing_sink);
//   auto rate = test::scoped_setting(get_rate, set_rate, 25000);
//   test::scoped_restore put_back([&] { set_resources(previous); });

#include <functional>
#include <utility>

namespace ulra::test {

// Runs `restore` when the scope ends.
class scoped_restore {
 public:
  explicit scoped_restore(std::function<void()> restore) : restore_(std::move(restore)) {}
  ~scoped_restore() {
    if (restore_) restore_();
  }
  scoped_restore(const scoped_restore&) = delete;
  scoped_restore& operator=(const scoped_restore&) = delete;

 private:
  std::function<void()> restore_;
};

// For a setter that returns the value it replaced.
template <class Swap, class Value>
[[nodiscard]] scoped_restore scoped_swap(Swap swap, Value value) {
  auto previous = swap(std::move(value));
  return scoped_restore([swap, previous]() mutable { swap(previous); });
}

// For a setting read and written by separate calls.
template <class Get, class Set, class Value>
[[nodiscard]] scoped_restore scoped_setting(Get get, Set set, Value value) {
  auto previous = get();
  set(std::move(value));
  return scoped_restore([set, previous]() mutable { set(previous); });
}

}  // namespace ulra::test
