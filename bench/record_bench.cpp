// Scene record save and load on the real studio scene, and start-up to the first frame, headless.
// Goals on the development machine: save <= 2 ms, load <= 5 ms, start-up <= 1 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "app/studio_app.h"
#include "core/sys.h"
#include "persistence/ui_save.h"
#include "platform/scene/node.h"
#include "platform/persistent_store.h"

namespace {

using namespace lumetta;

std::filesystem::path fresh_folder() {
    std::random_device rd;
    auto p = std::filesystem::temp_directory_path() / ("lumetta-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(p);
    return p;
}

std::unique_ptr<studio_app> start_studio(const std::filesystem::path& data) {
    command_line cl;
    cl.headless = true;
    cl.data = data;
    auto app = std::make_unique<studio_app>(cl);
    app->log().set_echo_to_stderr(false);
    if (!app->init({2400, 1080})) return nullptr;
    app->frame();
    return app;
}

void with_lights(studio_app& app, int n) {
    sys* hub = app.hub();
    hub->remove_child(hub->m_light_root);
    app.frame();
    for (int i = 0; i < n; ++i) hub->add_light(static_cast<light_type>(i % 3));
}

void record_build(benchmark::State& state) {
    const auto data = fresh_folder();
    auto app = start_studio(data);
    if (!app) return state.SkipWithError("the studio did not start");
    with_lights(*app, 8);
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(app->save_panel()->build_record(error));
    app.reset();
    std::filesystem::remove_all(data);
}
BENCHMARK(record_build)->Unit(benchmark::kMicrosecond);

// Build + store + durable commit: the part a user waits for when a tool button autosaves.
void record_save(benchmark::State& state) {
    const auto data = fresh_folder();
    auto app = start_studio(data);
    if (!app) return state.SkipWithError("the studio did not start");
    with_lights(*app, 8);
    // Each save stores a changed record, as an autosave after an edit does (an unchanged value
    // would cost the store nothing to commit).
    node* moved = app->hub()->m_light_root->child(0);
    float x = 0.0f;
    for (auto _ : state) {
        moved->set_local_position({x += 0.01f, 1.0f, 0.0f});
        if (!app->save_panel()->save("bench")) state.SkipWithError("save failed");
    }
    app.reset();
    std::filesystem::remove_all(data);
}
BENCHMARK(record_save)->Unit(benchmark::kMillisecond);

// Only the durable commit of one changed record.
void store_commit(benchmark::State& state) {
    const auto data = fresh_folder();
    auto app = start_studio(data);
    if (!app) return state.SkipWithError("the studio did not start");
    std::string error;
    const std::string record = app->save_panel()->build_record(error);
    int i = 0;
    for (auto _ : state) {
        app->store().set_string("bench", record + std::to_string(i++));
        app->store().save();
    }
    app.reset();
    std::filesystem::remove_all(data);
}
BENCHMARK(store_commit)->Unit(benchmark::kMillisecond);

// Parse + check + apply, recreating 8 lights, and the frame after it that removes the replaced
// ones: a load is done for the user only when that frame has run.
void record_load(benchmark::State& state) {
    const auto data = fresh_folder();
    auto app = start_studio(data);
    if (!app) return state.SkipWithError("the studio did not start");
    with_lights(*app, 8);
    app->save_panel()->save("bench");
    for (auto _ : state) {
        if (!app->save_panel()->load("bench")) state.SkipWithError("load failed");
        app->frame();
    }
    app.reset();
    std::filesystem::remove_all(data);
}
BENCHMARK(record_load)->Unit(benchmark::kMillisecond);

void startup_to_first_frame(benchmark::State& state) {
    for (auto _ : state) {
        const auto data = fresh_folder();
        auto app = start_studio(data);
        if (!app) return state.SkipWithError("the studio did not start");
        state.PauseTiming();
        app.reset();
        std::filesystem::remove_all(data);
        state.ResumeTiming();
    }
}
BENCHMARK(startup_to_first_frame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
