// Undo snapshot capture and restore of a 10 MB state: the cost an editor pays
// per recorded change (capture and push) and per undo (reverse capture and
// apply), with the manager's memory budget in force.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ulra/undo_manager.h"

namespace {

constexpr std::size_t state_bytes = 10 * 1000 * 1000;

class snapshot_owner : public ulra::undoable_object {
 public:
  const std::string& get_type_id() const override { return type_id_; }
  std::unique_ptr<ulra::undo_action> create_reverse_action(const ulra::undo_action&) override { return capture(); }
  void apply_undo(const ulra::undo_action& action) override { state = action.undo_action_state; }

  std::unique_ptr<ulra::undo_action> capture() {
    auto action = std::make_unique<ulra::undo_action>(this, "save_data");
    action->set_undo_action_state(std::string(state));
    return action;
  }

  std::string state = std::string(state_bytes, 'x');

 private:
  std::string type_id_ = "bench_snapshot_owner";
};

void bm_undo_capture(benchmark::State& st) {
  snapshot_owner owner;
  auto* manager = ulra::undo_manager::instance();
  for (auto _ : st) {
    manager->push_action(owner.capture());
    benchmark::DoNotOptimize(manager->stack_size());
  }
  manager->clear();
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(state_bytes));
}
BENCHMARK(bm_undo_capture)->Unit(benchmark::kMillisecond);

void bm_undo_restore(benchmark::State& st) {
  snapshot_owner owner;
  auto* manager = ulra::undo_manager::instance();
  for (auto _ : st) {
    st.PauseTiming();
    manager->clear();
    manager->push_action(owner.capture());
    st.ResumeTiming();
    manager->undo();  // reverse capture onto the redo stack, then apply
    benchmark::DoNotOptimize(owner.state.data());
  }
  manager->clear();
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(state_bytes));
}
BENCHMARK(bm_undo_restore)->Unit(benchmark::kMillisecond);

}  // namespace
