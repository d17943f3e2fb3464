// Resident memory of the studio binary, headless, as /usr/bin/time -v and /proc/PID/status see it:
// the peak (the kernel's maximum resident set of the finished process) and VmRSS sampled every
// 50 ms while it runs.
//
//   hd_photo        one HD photo (2400 x 1080, multisampled) after start-up
//   hd_photo_2160   one photo of the largest size the window takes, 3840 x 2160 (not in the budget)
//   scene_shot      one working-size scene-shot (the base the others build on)
//   soak            bench/soak_block.txt (switch models, pose, walk, look, save and load the
//                   scene, a photo, a scene-shot) repeated for LUMETTA_SOAK_FRAMES frames
//                   (default 20000; 80000 for the long soak); reports the resident size and the
//                   heap in use (the script's `memory` line after each block) at a quarter, half
//                   and the end of the run: a flat soak has them equal
//
// Budget: peak <= 200 MB for hd_photo and soak.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_stats.h"

namespace lumetta::bench {
namespace {

namespace fs = std::filesystem;

constexpr int frames_per_block = 108;  // what one soak block steps, counted from its lines

fs::path fresh_folder() {
    std::random_device rd;
    auto p = fs::temp_directory_path() / ("lumetta-bench-" + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

long rss_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

struct run_result {
    int status = -1;
    long peak_kb = 0;
    std::vector<long> samples_kb;
    std::vector<std::pair<long, long>> memory_lines;  // what the script's `memory` lines printed: resident, heap
};

run_result run_studio(const std::string& script_text, const char* native = nullptr) {
    const fs::path dir = fresh_folder();
    const fs::path script = dir / "script.txt";
    // Files the script writes go to this run's folder: a script's shot makes no folder of its own.
    std::string text = script_text;
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.string());
    std::ofstream(script) << text;
    run_result r;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = ::open("/dev/null", O_WRONLY);
        const int out_fd = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out_fd, 1);
        dup2(null_fd, 2);
        const std::string data = (dir / "data").string(), photos = (dir / "photos").string(), s = script.string();
        std::vector<const char*> args = {LUMETTA_BINARY, "--headless", "--ads", "off", "--data", data.c_str(),
                                         "--photos", photos.c_str(), "--script", s.c_str()};
        if (native) {
            args.push_back("--native");
            args.push_back(native);
        }
        args.push_back(nullptr);
        execv(LUMETTA_BINARY, const_cast<char* const*>(args.data()));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (true) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        const long kb = rss_kb(pid);
        if (kb > 0) r.samples_kb.push_back(kb);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peak_kb = usage.ru_maxrss;
    std::ifstream out(dir / "out.txt");
    for (std::string line; std::getline(out, line);) {
        long resident = 0, heap = 0;
        if (std::sscanf(line.c_str(), "resident_kb %ld heap_kb %ld", &resident, &heap) == 2)
            r.memory_lines.emplace_back(resident, heap);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
}

void report(benchmark::State& state, const run_result& r) {
    if (r.status != 0) state.SkipWithError("the studio's script failed");
    state.counters["peak_MB"] = static_cast<double>(r.peak_kb) / 1024.0;
}

void hd_photo(benchmark::State& state) {
    run_result r;
    for (auto _ : state)
        r = run_studio("frames 2\npress tool/photo\npress plane/hd\npress root/photo\npress plane/ok\nframes 15\n");
    report(state, r);
}

// The largest photo the window takes (2160 rows at its shape): outside the budget, reported.
void hd_photo_2160(benchmark::State& state) {
    run_result r;
    for (auto _ : state)
        r = run_studio("frames 2\npress tool/photo\npress plane/hd\npress root/photo\npress plane/ok\nframes 15\n",
                       "3840x2160");
    report(state, r);
}

void scene_shot(benchmark::State& state) {
    run_result r;
    for (auto _ : state) r = run_studio("frames 2\nscene-shot {dir}/shot.png\n", "1333x600");
    report(state, r);
}

std::string soak_script(int frames) {
    std::ifstream in(fs::path(LUMETTA_SOURCE_DIR) / "bench" / "soak_block.txt");
    std::stringstream block;
    block << in.rdbuf();
    std::string text = "frames 2\n";
    for (int done = 0; done < frames; done += frames_per_block) text += block.str() + "memory\n";
    return text;
}

void soak(benchmark::State& state) {
    const char* env = std::getenv("LUMETTA_SOAK_FRAMES");
    const int frames = env ? std::max(frames_per_block, std::atoi(env)) : 20000;
    run_result r;
    for (auto _ : state) r = run_studio(soak_script(frames));
    report(state, r);
    state.counters["frames"] = frames;
    // Each block ends in the same state, so its `memory` line compares like with like.
    if (r.memory_lines.size() >= 4) {
        const auto at = [&](double f) { return r.memory_lines[static_cast<std::size_t>(f * (r.memory_lines.size() - 1))]; };
        for (const auto& [name, f] : {std::pair{"quarter", 0.25}, std::pair{"half", 0.5}, std::pair{"end", 1.0}}) {
            state.counters[std::string("rss_") + name + "_MB"] = static_cast<double>(at(f).first) / 1024.0;
            state.counters[std::string("heap_") + name + "_MB"] = static_cast<double>(at(f).second) / 1024.0;
        }
    }
}

BENCHMARK(hd_photo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(hd_photo_2160)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(scene_shot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(soak)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace lumetta::bench

BENCHMARK_MAIN();
