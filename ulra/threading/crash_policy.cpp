#include "ulra/threading/crash_policy.h"

#include <atomic>
#include <mutex>

namespace ulra::threading {
namespace {

std::atomic<restart_query_fn> restart_query{nullptr};
std::atomic<restart_routine_fn> restart_fn{nullptr};

std::mutex& label_mutex() {
  static std::mutex m;
  return m;
}

std::string& label_storage() {
  static std::string label;
  return label;
}

}  // namespace

void set_restart_on_thread_crash_query(restart_query_fn query) noexcept {
  restart_query.store(query, std::memory_order_release);
}

bool restart_on_thread_crash() noexcept {
  const restart_query_fn query = restart_query.load(std::memory_order_acquire);
  return query != nullptr && query();
}

void set_restart_routine(restart_routine_fn routine) noexcept {
  restart_fn.store(routine, std::memory_order_release);
}

restart_routine_fn restart_routine() noexcept {
  return restart_fn.load(std::memory_order_acquire);
}

void set_product_label(std::string label) {
  std::lock_guard<std::mutex> lock(label_mutex());
  label_storage() = std::move(label);
}

std::string product_label() {
  std::lock_guard<std::mutex> lock(label_mutex());
  return label_storage();
}

}  // namespace ulra::threading
