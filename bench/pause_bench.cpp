// Real pause lengths against the idle-step count: the ratio counter should stay
// within a few percent of 1, and the CPU time far below the wall time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/pause.hpp"
#include "ui/idle_sleep.hpp"

namespace {

void BM_Pause(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::uint64_t steps = idleStepsFor(static_cast<float>(state.range(0)));
    const double expected = static_cast<double>(steps) * static_cast<double>(kIdleStep.count());
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        sleepIdleSteps(steps);
        total += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["ratio"] = mean / expected;
    state.counters["mean_us"] = mean;
}

BENCHMARK(BM_Pause)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime()->Unit(
    benchmark::kMillisecond);

// One pause of about ten seconds, for its CPU time.
BENCHMARK(BM_Pause)->Arg(9999999)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
