// What every benchmark here reports beside Google Benchmark's mean: the median and the 95th
// percentile of single iterations (a frame that stalls matters as much as the average), the
// cores this process may really use, and a second run of itself pinned to two cores.
#pragma once

#include <sched.h>
#include <time.h>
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

// CPU time of the whole process (every rasteriser thread included), in milliseconds.
inline double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Times single iterations; report() adds median_ms, p95_ms, cores and cpu_ms to the state's
// counters. cpu_ms, the median CPU time the whole process spent on one iteration, is the work
// itself: on a shared machine it moves far less with the load than the wall-clock figures.
class iteration_times {
public:
    void start() {
        m_start = std::chrono::steady_clock::now();
        m_cpu_start = process_cpu_ms();
    }
    void stop() {
        m_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count());
        m_cpu_ms.push_back(process_cpu_ms() - m_cpu_start);
    }
    double percentile(double p) const { return percentile_of(m_ms, p); }
    void report(benchmark::State& state) const {
        state.counters["median_ms"] = percentile(0.5);
        state.counters["p95_ms"] = percentile(0.95);
        state.counters["cores"] = usable_cores();
        state.counters["cpu_ms"] = percentile_of(m_cpu_ms, 0.5);
    }

private:
    static double percentile_of(const std::vector<double>& ms, double p) {
        if (ms.empty()) return 0.0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[std::min(i, sorted.size() - 1)];
    }

    std::chrono::steady_clock::time_point m_start;
    double m_cpu_start = 0.0;
    std::vector<double> m_ms, m_cpu_ms;
};

// Runs the benchmarks; then, unless this run is already the pinned one or has fewer than three
// cores, runs the same binary again on two cores (0 and 1, or LUMETTA_BENCH_PIN_CPUS) with the
// rasteriser told to use two threads, so that one invocation prints both figures. The second run
// takes the caller's --benchmark_filter, else `pinned_filter`: the cases worth the second run.
inline int run_with_two_core_pass(int argc, char** argv, const char* pinned_filter) {
    // Initialize takes its own flags out of argv: keep them for the second run.
    std::string filter = pinned_filter;
    std::vector<std::string> passed_on;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--benchmark_filter=", 0) == 0) filter = a.substr(19);
        else passed_on.push_back(a);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::getenv("LUMETTA_BENCH_PINNED") || usable_cores() < 3) return 0;
    std::string self(1024, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return 0;
    self.resize(static_cast<std::size_t>(n));
    const char* cpus_env = std::getenv("LUMETTA_BENCH_PIN_CPUS");
    const std::string cpus = cpus_env && *cpus_env ? cpus_env : "0,1";
    std::string command = "LUMETTA_BENCH_PINNED=1 LP_NUM_THREADS=2 taskset -c '" + cpus + "' '" + self +
                          "' --benchmark_filter='" + filter + "'";
    for (const std::string& a : passed_on) command += " '" + a + "'";
    std::printf("\n---- pinned to 2 cores (taskset -c %s, LP_NUM_THREADS=2) ----\n", cpus.c_str());
    std::fflush(stdout);
    return std::system(command.c_str()) == 0 ? 0 : 1;
}

}  // namespace lumetta::bench
