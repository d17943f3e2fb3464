// Opening the pose list with 20 poses (the 8 shipped ones and 12 of the user's own) in the studio,
// every frame stepped and rendered with its interface at the working resolution (1333 x 600, as
// app_bench's studio_frame and the window at its working size), finished on the GPU as a shown
// frame is. The rows' pictures are drawn over the frames after the list opens.
// Goal: no frame over 40 ms; what the list adds to a frame is what its pictures decide.
//   pose_list_open    from a fresh studio (no pictures kept): ordinary_frame_ms is the median of
//                     20 frames with the character panel open just before the press (the same
//                     run); max_frame_ms the longest of the press and the 40 frames after it,
//                     mean_frame_ms their mean, extra_ms = max - ordinary, pictures_drawn in them,
//                     picture_step_max_ms the longest a frame spent on its picture (posing,
//                     drawing, reading back, putting the figure back)
//   pose_list_reopen  the same list opened again, its pictures kept (the frame without pictures)
//   one_picture       one picture alone: what it adds to the frame it is drawn in
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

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
    // The median frame as it stands now (nothing opening).
    double ordinary_frame() {
        std::vector<double> ms;
        for (int i = 0; i < 20; ++i) ms.push_back(frame());
        std::nth_element(ms.begin(), ms.begin() + 10, ms.end());
        return ms[10];
    }
    // Presses the list open and runs the frames after it: the longest and the mean frame. The
    // press (the list built in its handler) counts in the first frame.
    bool open_list(double& longest, double& mean) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!press("girl_panel/Content/List/poser")) return false;
        const double press_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        longest = 0.0;
        double sum = 0.0;
        for (int i = 0; i < frames_after_press; ++i) {
            const double ms = frame() + (i == 0 ? press_ms : 0.0);
            longest = std::max(longest, ms);
            sum += ms;
        }
        mean = sum / frames_after_press;
        return true;
    }
};

void run(benchmark::State& state, bool reopen) {
    double worst = 0.0, mean_sum = 0.0, ordinary_sum = 0.0, extra = 0.0, step_max = 0.0;
    int runs = 0, drawn = 0, rows = 0;
    glm::ivec2 res{0};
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
        const double ordinary = s.ordinary_frame();
        if (!s.open_list(longest, mean)) return state.SkipWithError(s.error().c_str());
        res = s.app().services().screen.resolution();
        ordinary_sum += ordinary;
        extra = std::max(extra, longest - ordinary);
        step_max = std::max(step_max, s.pictures().longest_step_ms());
        drawn = s.pictures().renders() - before;
        rows = static_cast<int>(s.app().scene().root().find("studio/ui/pose_panel/Content/List")->child_count());
        worst = std::max(worst, longest);
        mean_sum += mean;
        ++runs;
    }
    state.counters["max_frame_ms"] = worst;
    state.counters["mean_frame_ms"] = runs ? mean_sum / runs : 0.0;
    state.counters["ordinary_frame_ms"] = runs ? ordinary_sum / runs : 0.0;
    state.counters["extra_ms"] = extra;
    state.counters["picture_step_max_ms"] = step_max;
    state.counters["pictures_drawn"] = drawn;
    state.counters["width"] = res.x;
    state.counters["height"] = res.y;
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
