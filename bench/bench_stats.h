// What every benchmark here reports beside Google Benchmark's mean: the median and the 95th
// percentile of single iterations (a frame that stalls matters as much as the average), the
// cores this process may really use, and a second run of itself pinned to two cores.
#pragma once

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace lumetta::bench {

// Cores in this process's affinity mask: under `taskset -c 0,1` that is 2, whatever the machine has.
inline int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

// Times single iterations; report() adds median_ms, p95_ms and cores to the state's counters.
class iteration_times {
public:
    void start() { m_start = std::chrono::steady_clock::now(); }
    void stop() {
        m_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count());
    }
    double percentile(double p) const {
        if (m_ms.empty()) return 0.0;
        std::vector<double> sorted = m_ms;
        std::sort(sorted.begin(), sorted.end());
        const auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[std::min(i, sorted.size() - 1)];
    }
    void report(benchmark::State& state) const {
        state.counters["median_ms"] = percentile(0.5);
        state.counters["p95_ms"] = percentile(0.95);
        state.counters["cores"] = usable_cores();
    }

private:
    std::chrono::steady_clock::time_point m_start;
    std::vector<double> m_ms;
};

// Runs the benchmarks; then, unless this run is already the pinned one or has fewer than three
// cores, runs the same binary again on cores 0 and 1 with the rasteriser told to use two threads,
// so that one invocation prints both figures. `pinned_filter` picks the cases worth the second run.
inline int run_with_two_core_pass(int argc, char** argv, const char* pinned_filter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::getenv("LUMETTA_BENCH_PINNED") || usable_cores() < 3) return 0;
    std::string self(1024, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return 0;
    self.resize(static_cast<std::size_t>(n));
    std::string command = "LUMETTA_BENCH_PINNED=1 LP_NUM_THREADS=2 taskset -c 0,1 '" + self + "' --benchmark_filter='" +
                          pinned_filter + "'";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--benchmark_filter", 0) != 0) command += " '" + a + "'";
    }
    std::printf("\n---- pinned to 2 cores (taskset -c 0,1, LP_NUM_THREADS=2) ----\n");
    std::fflush(stdout);
    return std::system(command.c_str()) == 0 ? 0 : 1;
}

}  // namespace lumetta::bench
