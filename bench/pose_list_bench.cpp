// Opening the pose list with 20 poses (the 8 shipped ones and 12 of the user's own) in the studio,
// every frame rendered with its interface at the working resolution as the window does. The rows'
// pictures are drawn over the frames after the list opens. Goal: no frame over 40 ms.
//   pose_list_open    from a fresh studio (no pictures kept): the longest of the 40 frames after
//                     the press (max_frame_ms), their mean, the pictures drawn in them
//   pose_list_reopen  the same list opened again, its pictures kept (the frame without pictures)
//   one_picture       one picture alone: what it adds to the frame it is drawn in
#include <benchmark/benchmark.h>

#include <algorithm>

#include "app/script_ui_actions.h"
#include "bench_studio.h"
#include "character/girl.h"
#include "character/pose_library.h"
#include "core/sys.h"
#include "character/ui_poser.h"
#include "platform/persistent_store.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

constexpr int user_poses = 12;
constexpr int frames_after_press = 40;

// The studio with the user's poses saved and the character panel open.
class list_studio : public bench::bench_studio {
public:
    bool open() {
        if (!start(true)) return false;
        std::string why;
        for (int i = 0; i < user_poses; ++i) {
            pose_state p;
            p.joints["upper_arm_L"] = {10.0f, 20.0f, 10.0f * static_cast<float>(i)};
            p.joints["thigh_R"] = {5.0f * static_cast<float>(i), 0.0f, 0.0f};
            if (!pose_library(app().store()).save("mine " + std::to_string(i), p, why)) return fail(why);
        }
        for (int i = 0; i < 3; ++i) frame();
        if (!press("tool/girl")) return false;
        frame();
        return true;
    }
    bool fail(const std::string& why) {
        set_error(why);
        return false;
    }
    bool press(const std::string& path) {
        std::string why;
        bool handled = false;
        if (run_ui_action(app(), "press", path, why, handled) && handled) return true;
        return fail(why.empty() ? "nothing to press at " + path : why);
    }
    const pose_thumbnails& pictures() {
        return app().scene().root().find("studio/ui/pose_panel")->get<ui_poser>()->thumbnails();
    }
    // Presses the list open and runs the frames after it: the longest and the mean frame.
    bool open_list(double& longest, double& mean) {
        if (!press("girl_panel/Content/List/poser")) return false;
        longest = 0.0;
        double sum = 0.0;
        for (int i = 0; i < frames_after_press; ++i) {
            const double ms = frame();
            longest = std::max(longest, ms);
            sum += ms;
        }
        mean = sum / frames_after_press;
        return true;
    }
};

void run(benchmark::State& state, bool reopen) {
    double worst = 0.0, mean_sum = 0.0;
    int runs = 0, drawn = 0, rows = 0;
    for (auto _ : state) {
        list_studio s;
        if (!s.open()) return state.SkipWithError(s.error().c_str());
        double longest = 0.0, mean = 0.0;
        if (reopen) {
            if (!s.open_list(longest, mean) || !s.press("pose_panel/close")) return state.SkipWithError(s.error().c_str());
            s.frame();
            if (!s.press("tool/girl")) {}  // the character panel may have closed with the list
            s.frame();
        }
        const int before = s.pictures().renders();
        if (!s.open_list(longest, mean)) return state.SkipWithError(s.error().c_str());
        drawn = s.pictures().renders() - before;
        rows = static_cast<int>(s.app().scene().root().find("studio/ui/pose_panel/Content/List")->child_count());
        worst = std::max(worst, longest);
        mean_sum += mean;
        ++runs;
    }
    state.counters["max_frame_ms"] = worst;
    state.counters["mean_frame_ms"] = runs ? mean_sum / runs : 0.0;
    state.counters["pictures_drawn"] = drawn;
    state.counters["rows"] = rows;
}

// What one picture adds to its frame: pose, render 96 x 96 offscreen, read back, put the figure back.
void one_picture(benchmark::State& state) {
    list_studio s;
    if (!s.open() || !s.press("girl_panel/Content/List/poser")) return state.SkipWithError(s.error().c_str());
    s.frame();
    node* panel = s.app().scene().root().find("studio/ui/pose_panel");
    node* host = panel->find("Content/List")->child(0);
    girl* model = sys::_instance->m_girl;
    pose_thumbnails pictures;
    pose_state p;
    int i = 0;
    for (auto _ : state) {
        p.joints["upper_arm_L"] = {10.0f, 20.0f, static_cast<float>(++i % 90)};
        pictures.clear_rows();
        pictures.add_user_row(*host, "bench", p, std::to_string(i));  // a new key each time: always drawn
        pictures.step(*panel, model);
        glFinish();
    }
    state.counters["pictures"] = pictures.renders();
}
BENCHMARK(one_picture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void pose_list_open(benchmark::State& state) { run(state, false); }
void pose_list_reopen(benchmark::State& state) { run(state, true); }
BENCHMARK(pose_list_open)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(pose_list_reopen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace lumetta
BENCHMARK_MAIN();
