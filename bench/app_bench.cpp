// The real studio, headless, on its shipped default scene: the hub started, the autosave (none:
// the default record) restored, and every frame rendered with its interface at the working
// resolution, as the window does. Headless scripts render only on demand; this renders each frame.
//
//   studio_frame        a step and a rendered frame with the interface (1333 x 600)
//   studio_scene_frame  the same without the interface (the scene as a photo frames it)
//                       both also count the shadow views (and their texels) and skinned parts
//                       drawn again a frame, and the directional shadow maps fitted again
//   first_frame         start-up to the first rendered frame, in a fresh process-like studio
//                       (the GL context and shaders are new each time), each a later start of
//                       the same user (same data folder); first_start_ms is the user's first
//   hd_photo            shutter to file for a 2400 x 1080 photo: render multisampled, read back,
//                       encode, write; first_ms is the first photo of a studio (its targets and
//                       shader variants are new), median_ms and p95_ms the later ones;
//                       next_frame_ms the live frame after a photo, timed on its own
#include <chrono>
#include <cstdlib>

#include "bench_stats.h"
#include "bench_studio.h"
#include "render_counters.h"
#include "platform/engine_log.h"
#include "platform/files.h"
#include "platform/render/renderer.h"
#include "photo/screen_capture.h"

namespace lumetta::bench {
namespace {

void run_frames(benchmark::State& state, bool scene_only) {
    bench_studio s;
    if (!s.start(true)) return state.SkipWithError(s.error().c_str());
    if (const char* off = std::getenv("LUMETTA_BENCH_NO_REUSE"); off && *off == '1')
        s.view().scene_renderer().set_scene_reuse(false);
    for (int i = 0; i < 3; ++i) s.frame(scene_only);
    iteration_times times;
    const render_stats before = s.view().scene_renderer().stats();
    double scene_px = 0.0;
    for (auto _ : state) {
        times.start();
        s.frame(scene_only);
        times.stop();
        scene_px += static_cast<double>(s.view().scene_renderer().stats().scene_pixels_last_frame);
    }
    times.report(state);
    const render_stats after = s.view().scene_renderer().stats();
    add_render_counters(state, before, after, scene_px);
    state.counters["shadow_fits/frame"] = benchmark::Counter(
        static_cast<double>(after.shadow_fits - before.shadow_fits), benchmark::Counter::kAvgIterations);
    state.counters["shadow_free_rects"] = after.shadow_free_rects_last_frame;
    const glm::ivec2 res = s.app().services().screen.resolution();
    state.counters["width"] = res.x;
    state.counters["height"] = res.y;
}

void studio_frame(benchmark::State& state) { run_frames(state, false); }
void studio_scene_frame(benchmark::State& state) { run_frames(state, true); }

void first_frame(benchmark::State& state) {
    // Warm starts, as a user's second one: the same data folder (the font check remembered there)
    // and Mesa's shader cache filled by the first start, which is reported on its own. The clock
    // stops at the first frame; the studio's teardown is not counted.
    const bench_studio user;  // owns the folder (removed at the end); never started itself
    auto start_and_draw = [&user](iteration_times& times, std::string& error) {
        bench_studio s(user.folder());
        times.start();
        if (!s.start(true)) {
            error = s.error();
            return false;
        }
        s.frame(false);
        times.stop();
        return true;
    };
    std::string error;
    iteration_times first, times;
    if (!start_and_draw(first, error)) return state.SkipWithError(error.c_str());
    for (auto _ : state)
        if (!start_and_draw(times, error)) return state.SkipWithError(error.c_str());
    times.report(state);
    state.counters["first_start_ms"] = first.percentile(0.5);
}

void hd_photo(benchmark::State& state) {
    bench_studio s;
    if (!s.start(true)) return state.SkipWithError(s.error().c_str());
    for (int i = 0; i < 3; ++i) s.frame(false);
    const glm::ivec2 working = s.app().services().screen.resolution();
    // The clock runs from the shutter to the file on disk, what the user waits for; the live
    // frame at the working size that follows is timed on its own (next_frame_ms), so a photo
    // that leaves the live view expensive to draw again still shows.
    iteration_times next_frames;
    auto shoot = [&](iteration_times& times) {
        times.start();
        s.app().services().screen.set_resolution(2400, 1080, false);
        glm::ivec2 size{0};
        std::string error;
        const std::vector<std::uint8_t> png = capture_scene_png(s.app().services(), size, error);
        const bool ok = !png.empty() && write_file_atomically(s.folder() / "photo.png", png, error);
        times.stop();
        s.app().services().screen.set_resolution(working.x, working.y, false);
        next_frames.start();
        s.frame(false);
        next_frames.stop();
        return ok ? std::string() : error;
    };
    iteration_times first, times;
    if (const std::string e = shoot(first); !e.empty()) return state.SkipWithError(e.c_str());
    for (auto _ : state)
        if (const std::string e = shoot(times); !e.empty()) return state.SkipWithError(e.c_str());
    times.report(state);
    state.counters["first_ms"] = first.percentile(0.5);
    state.counters["next_frame_ms"] = next_frames.percentile(0.5);
}

BENCHMARK(studio_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(studio_scene_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(first_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(hd_photo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace lumetta::bench

int main(int argc, char** argv) { return lumetta::bench::run_with_two_core_pass(argc, argv, "studio_frame"); }
