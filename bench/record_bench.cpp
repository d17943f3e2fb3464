// Scene record save and load on the real studio scene, and start-up to the first frame, headless.
// Goals on the development machine: save <= 2 ms, load <= 5 ms, start-up <= 1 s.
#include <benchmark/benchmark.h>

#include "bench_studio.h"
#include "core/sys.h"
#include "persistence/ui_save.h"
#include "platform/scene/node.h"
#include "platform/persistent_store.h"

namespace {

using namespace lumetta;

void with_lights(studio_app& app, int n) {
    sys* hub = app.hub();
    hub->remove_child(hub->m_light_root);
    app.frame();
    for (int i = 0; i < n; ++i) hub->add_light(static_cast<light_type>(i % 3));
}

void record_build(benchmark::State& state) {
    bench::bench_studio studio;
    if (!studio.start(false)) return state.SkipWithError(studio.error().c_str());
    studio_app& app = studio.app();
    with_lights(app, 8);
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(app.save_panel()->build_record(error));
}
BENCHMARK(record_build)->Unit(benchmark::kMicrosecond);

// Build + store + durable commit: the part a user waits for when a tool button autosaves.
void record_save(benchmark::State& state) {
    bench::bench_studio studio;
    if (!studio.start(false)) return state.SkipWithError(studio.error().c_str());
    studio_app& app = studio.app();
    with_lights(app, 8);
    // Each save stores a changed record, as an autosave after an edit does (an unchanged value
    // would cost the store nothing to commit).
    node* moved = app.hub()->m_light_root->child(0);
    float x = 0.0f;
    for (auto _ : state) {
        moved->set_local_position({x += 0.01f, 1.0f, 0.0f});
        if (!app.save_panel()->save("bench")) state.SkipWithError("save failed");
    }
}
BENCHMARK(record_save)->Unit(benchmark::kMillisecond);

// Only the durable commit of one changed record.
void store_commit(benchmark::State& state) {
    bench::bench_studio studio;
    if (!studio.start(false)) return state.SkipWithError(studio.error().c_str());
    studio_app& app = studio.app();
    std::string error;
    const std::string record = app.save_panel()->build_record(error);
    int i = 0;
    for (auto _ : state) {
        app.store().set_string("bench", record + std::to_string(i++));
        app.store().save();
    }
}
BENCHMARK(store_commit)->Unit(benchmark::kMillisecond);

// Parse + check + apply, recreating 8 lights, and the frame after it that removes the replaced
// ones: a load is done for the user only when that frame has run.
void record_load(benchmark::State& state) {
    bench::bench_studio studio;
    if (!studio.start(false)) return state.SkipWithError(studio.error().c_str());
    studio_app& app = studio.app();
    with_lights(app, 8);
    app.save_panel()->save("bench");
    for (auto _ : state) {
        if (!app.save_panel()->load("bench")) state.SkipWithError("load failed");
        app.frame();
    }
}
BENCHMARK(record_load)->Unit(benchmark::kMillisecond);

void startup_to_first_frame(benchmark::State& state) {
    for (auto _ : state) {
        {
            bench::bench_studio studio;
            if (!studio.start(false)) return state.SkipWithError(studio.error().c_str());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(startup_to_first_frame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
