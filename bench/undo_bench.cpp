// Undo and redo of one step on the real studio scene, headless, for the kinds of step that cost
// the most to write back. Goal on the development machine: one undo <= 2 ms. Each iteration is an
// undo and the redo that puts the step back, counted as two items.
#include <benchmark/benchmark.h>

#include <functional>

#include "bench_studio.h"
#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/ui_girl.h"
#include "core/sys.h"
#include "persistence/ui_save.h"
#include "platform/scene/node.h"
#include "studio/edit_history.h"
#include "studio/ui_player.h"

namespace {

using namespace lumetta;

// Starts the studio with eight lights, makes one step with `edit`, then times undo and redo of it.
void time_step(benchmark::State& state, const std::function<void(studio_app&)>& edit) {
    bench::bench_studio studio;
    if (!studio.start(false)) return state.SkipWithError(studio.error().c_str());
    studio_app& app = studio.app();
    sys* hub = app.hub();
    edit_history* history = app.history();
    for (int i = 0; i < 5; ++i) hub->add_light(static_cast<light_type>(i % 3));
    app.frame();
    history->close_gesture();
    edit(app);
    if (!history->close_gesture()) return state.SkipWithError("the edit made no step");
    for (auto _ : state) {
        history->undo();
        history->redo();
    }
    state.SetItemsProcessed(2 * state.iterations());
}

void undo_light_value(benchmark::State& state) {
    time_step(state, [](studio_app& app) { app.hub()->m_light_root->child(2)->get_in_children<light>(true)->intensity = 7.5f; });
}
BENCHMARK(undo_light_value)->Unit(benchmark::kMicrosecond);

void undo_light_delete(benchmark::State& state) {
    time_step(state, [](studio_app& app) { app.hub()->remove_light(*app.hub()->m_light_root->child(1)); });
}
BENCHMARK(undo_light_delete)->Unit(benchmark::kMicrosecond);

void undo_model_switch(benchmark::State& state) {
    time_step(state, [](studio_app& app) { app.hub()->set_model("mannequin_porcelain"); });
}
BENCHMARK(undo_model_switch)->Unit(benchmark::kMicrosecond);

void undo_joint_edit(benchmark::State& state) {
    time_step(state, [](studio_app& app) {
        girl_pose* pose = app.hub()->m_girl->owner().get<girl_pose>();
        pose->turn(pose->joint_names().back(), {20.0f, 10.0f, 5.0f});
    });
}
BENCHMARK(undo_joint_edit)->Unit(benchmark::kMicrosecond);

// With the character panel open, which shows again after the undo to read the values back.
void undo_model_switch_panel_open(benchmark::State& state) {
    time_step(state, [](studio_app& app) {
        app.hub()->m_ui_player->m_ui_girl_node->set_active(true);
        app.frame();
        app.hub()->set_model("mannequin_porcelain");
    });
}
BENCHMARK(undo_model_switch_panel_open)->Unit(benchmark::kMicrosecond);

// The outfit taken off: cloth shown again starts from the garment's shape in the pose of the moment.
void undo_outfit(benchmark::State& state) {
    time_step(state, [](studio_app& app) {
        ui_girl* panel = app.scene().root().get_in_children<ui_girl>(true);
        panel->m_outfit_on = false;
        ui_girl::show_outfits(false);
    });
}
BENCHMARK(undo_outfit)->Unit(benchmark::kMicrosecond);

// The biggest step: every light replaced, the pose, the camera and the backdrop rewritten.
void undo_record_load(benchmark::State& state) {
    time_step(state, [](studio_app& app) { std::string error;
        app.save_panel()->apply_record("", error); });
}
BENCHMARK(undo_record_load)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
