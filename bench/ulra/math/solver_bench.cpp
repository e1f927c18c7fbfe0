// Fixed-size solves per second against Eigen's fixed-size matrices. After the
// run, each of our cases is printed as a ratio of its time to the matching
// Eigen case (the goal is at most 1.5).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ulra/math/lu_decomposition.h"
#include "ulra/math/matrix.h"

namespace {

using namespace ulra::math;

constexpr std::size_t pool_size = 64;  // inputs cycled so nothing folds

template <std::size_t N>
struct inputs {
  std::vector<matrix<N, N, double>> a;
  std::vector<vector<N, double>> b;
  std::vector<Eigen::Matrix<double, int(N), int(N), Eigen::RowMajor>> ea;
  std::vector<Eigen::Matrix<double, int(N), 1>> eb;

  inputs() {
    std::mt19937 rng(N);
    std::uniform_real_distribution<double> u(-1, 1);
    for (std::size_t k = 0; k < pool_size; ++k) {
      matrix<N, N, double> m;
      vector<N, double> v;
      for (std::size_t i = 0; i < N; ++i) {
        v[i] = u(rng);
        for (std::size_t j = 0; j < N; ++j) m(i, j) = u(rng) + (i == j ? 2.0 : 0.0);
      }
      a.push_back(m);
      b.push_back(v);
      ea.emplace_back(Eigen::Map<const Eigen::Matrix<double, int(N), int(N), Eigen::RowMajor>>(m.data()));
      eb.emplace_back(Eigen::Map<const Eigen::Matrix<double, int(N), 1>>(v.data()));
    }
  }
};

template <std::size_t N>
const inputs<N>& pool() {
  static const inputs<N> p;
  return p;
}

template <std::size_t N>
void ours_lu(benchmark::State& state) {
  const auto& p = pool<N>();
  std::size_t k = 0;
  for (auto _ : state) {
    auto x = lu_solve(p.a[k], p.b[k]);
    benchmark::DoNotOptimize(x);
    k = (k + 1) % pool_size;
  }
  state.SetItemsProcessed(state.iterations());
}

template <std::size_t N>
void eigen_lu(benchmark::State& state) {
  const auto& p = pool<N>();
  std::size_t k = 0;
  for (auto _ : state) {
    Eigen::Matrix<double, int(N), 1> x = p.ea[k].partialPivLu().solve(p.eb[k]);
    benchmark::DoNotOptimize(x);
    k = (k + 1) % pool_size;
  }
  state.SetItemsProcessed(state.iterations());
}

template <std::size_t N>
void ours_inverse(benchmark::State& state) {
  const auto& p = pool<N>();
  std::size_t k = 0;
  for (auto _ : state) {
    auto x = p.a[k].inverse() * p.b[k];
    benchmark::DoNotOptimize(x);
    k = (k + 1) % pool_size;
  }
  state.SetItemsProcessed(state.iterations());
}

template <std::size_t N>
void eigen_inverse(benchmark::State& state) {
  const auto& p = pool<N>();
  std::size_t k = 0;
  for (auto _ : state) {
    Eigen::Matrix<double, int(N), 1> x = p.ea[k].inverse() * p.eb[k];
    benchmark::DoNotOptimize(x);
    k = (k + 1) % pool_size;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ours_lu<3>)->Name("solve_lu/3x3/ours");
BENCHMARK(eigen_lu<3>)->Name("solve_lu/3x3/eigen");
BENCHMARK(ours_lu<4>)->Name("solve_lu/4x4/ours");
BENCHMARK(eigen_lu<4>)->Name("solve_lu/4x4/eigen");
BENCHMARK(ours_lu<6>)->Name("solve_lu/6x6/ours");
BENCHMARK(eigen_lu<6>)->Name("solve_lu/6x6/eigen");
BENCHMARK(ours_inverse<3>)->Name("solve_inverse/3x3/ours");
BENCHMARK(eigen_inverse<3>)->Name("solve_inverse/3x3/eigen");
BENCHMARK(ours_inverse<4>)->Name("solve_inverse/4x4/ours");
BENCHMARK(eigen_inverse<4>)->Name("solve_inverse/4x4/eigen");

// Console output plus the ratio table.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) ns_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratio to Eigen (time ours / time Eigen; goal <= 1.5):\n");
    for (const auto& [name, t] : ns_) {
      const auto slash = name.rfind("/ours");
      if (slash == std::string::npos) continue;
      const auto ref = ns_.find(name.substr(0, slash) + "/eigen");
      if (ref == ns_.end() || ref->second <= 0) continue;
      std::printf("  %-24s %.2f  (%.1f ns vs %.1f ns, %.1f M solves/s)\n", name.substr(0, slash).c_str(),
                  t / ref->second, t, ref->second, 1e3 / t);
    }
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
