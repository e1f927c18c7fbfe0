// The one main of the bench_ulra binary; benchmark files of this folder
// only register their cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
