// Frame time of the studio's render at the working resolution (1067 x 600) on this machine's GL
// (llvmpipe here): the mannequin, a backdrop, the floor, a soft-shadowed spot and point, an
// unshadowed directional light, all five picture effects (bench_scene.h).
//
//   idle       the main case: the figure holds its pose, which breathes, so skinning and the
//              shadow maps it reaches are redone every frame, as in the studio
//   idle_8     the same with eight soft-shadowed lights instead of two
//   still      nothing changes between frames (the studio never does this; a floor for the others)
//   animating  turns, walks and blinks every frame
//
// Each case reports median_ms and p95_ms of single frames, cpu_ms (the whole process's CPU time
// for one frame) and the cores it could use; after the run every case runs again pinned to two
// cores (bench_stats.h).
// LUMETTA_BENCH_IMAGE=/some/file.png writes the last idle frame, to look at;
// LUMETTA_BENCH_EFFECTS=N draws only the effects of bench_scene.h's bit mask N (0: the scene pass
// and the plain output pass alone).
#include <cmath>
#include <cstdlib>
#include <string>

#include "bench_scene.h"
#include "bench_stats.h"
#include "render_counters.h"

namespace lumetta::bench {
namespace {

constexpr float frame_dt = 1.0f / 30.0f;

void run_case(benchmark::State& state, int shadowed_lights, float dt, bool animate, bool write_image) {
    bench_scene s;
    const char* effects = std::getenv("LUMETTA_BENCH_EFFECTS");
    if (!s.build(effects && *effects ? static_cast<unsigned>(std::atoi(effects)) : fx_all, shadowed_lights)) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    if (auto* a = s.model->get<animator>()) a->set_trigger(animate ? "walk" : "stand");
    if (const char* off = std::getenv("LUMETTA_BENCH_NO_REUSE"); off && *off == '1') s.gpu->set_scene_reuse(false);
    for (int i = 0; i < 3; ++i) s.frame(frame_dt);  // shaders compiled, maps drawn
    const render_stats before = s.gpu->stats();
    iteration_times times;
    float t = 0.0f;
    double scene_px = 0.0;
    for (auto _ : state) {
        times.start();
        if (animate) {
            t += frame_dt;
            s.model->set_local_euler_deg({0, 15.0f * std::sin(t), 0});
            if (s.face) s.face->set_weight(0, 50.0f + 50.0f * std::sin(3.0f * t));
        }
        s.frame(dt);
        times.stop();
        scene_px += static_cast<double>(s.gpu->stats().scene_pixels_last_frame);
    }
    times.report(state);
    const render_stats after = s.gpu->stats();
    add_render_counters(state, before, after, scene_px);
    if (const char* out = std::getenv("LUMETTA_BENCH_IMAGE"); out && write_image) {
        std::string error;
        if (!s.gpu->capture_png(out, error)) state.SkipWithError(error.c_str());
    }
}

void BM_frame_idle(benchmark::State& state) { run_case(state, 2, frame_dt, false, true); }
void BM_frame_idle_8(benchmark::State& state) { run_case(state, 8, frame_dt, false, false); }
void BM_frame_still(benchmark::State& state) { run_case(state, 2, 0.0f, false, false); }
void BM_frame_animating(benchmark::State& state) { run_case(state, 2, frame_dt, true, false); }

// LUMETTA_BENCH_FRAMES=N runs every case for exactly N frames instead of for a time, so that two
// builds compared do the same work (and whole-process figures of them mean something).
benchmark::internal::Benchmark* timed(benchmark::internal::Benchmark* b, double min_time_s) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    const char* frames = std::getenv("LUMETTA_BENCH_FRAMES");
    if (frames && std::atoi(frames) > 0) return b->Iterations(std::atoi(frames));
    return b->MinTime(min_time_s);
}

const auto* idle_case = timed(benchmark::RegisterBenchmark("BM_frame_idle", BM_frame_idle), 2.0);
const auto* idle_8_case = timed(benchmark::RegisterBenchmark("BM_frame_idle_8", BM_frame_idle_8), 2.0);
const auto* still_case = timed(benchmark::RegisterBenchmark("BM_frame_still", BM_frame_still), 1.0);
const auto* animating_case = timed(benchmark::RegisterBenchmark("BM_frame_animating", BM_frame_animating), 2.0);

}  // namespace
}  // namespace lumetta::bench

int main(int argc, char** argv) { return lumetta::bench::run_with_two_core_pass(argc, argv, "BM_frame_"); }
