// Free posing on the real studio scene, headless: what one step of a drag costs the CPU.
// Goal on the development machine: each <= 1 ms.
//   reach_drag_step/hand_L, /foot_R   one step of dragging a hand or foot marker: the two-bone
//                                     reach towards a target that moved by a few millimetres
//   aim_drag_step                     one step of dragging the head marker (head and eyes aim)
//   ring_drag_step                    one step of dragging a gizmo ring: the turn about the ring's
//                                     axis, brought into the joint's range and shown
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_studio.h"
#include "character/girl.h"
#include "character/girl_pose.h"
#include "core/sys.h"
#include "platform/scene/node.h"

namespace {

using namespace lumetta;

// The studio with its model's pose at hand, the figure placed by its first frames.
struct posing_studio : bench::bench_studio {
    girl_pose* pose = nullptr;

    bool open() {
        if (!start(false)) return false;
        frame();
        pose = sys::_instance->m_girl->owner().get<girl_pose>();
        if (!pose) set_error("the model has no pose");
        return pose != nullptr;
    }
};

void reach_drag_step(benchmark::State& state, const char* effector) {
    posing_studio s;
    if (!s.open()) return state.SkipWithError(s.error().c_str());
    const glm::vec3 start = s.pose->joint(effector)->world_position();
    float t = 0.0f;
    for (auto _ : state) {
        // A finger circling 10 cm around where the hand or foot began, a few millimetres a step.
        t += 0.05f;
        const glm::vec3 target = start + 0.1f * glm::vec3(std::cos(t), std::sin(t), 0.3f * std::sin(2 * t));
        benchmark::DoNotOptimize(s.pose->reach(effector, target));
    }
}
BENCHMARK_CAPTURE(reach_drag_step, hand_L, "hand_L")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(reach_drag_step, foot_R, "foot_R")->Unit(benchmark::kMicrosecond);

void aim_drag_step(benchmark::State& state) {
    posing_studio s;
    if (!s.open()) return state.SkipWithError(s.error().c_str());
    const node* head = s.pose->joint("head");
    const glm::vec3 front = head->world_position() + sys::_instance->m_girl->owner().world_rotation() * glm::vec3(0, 0, -1);
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.05f;
        benchmark::DoNotOptimize(s.pose->reach("head", front + 0.3f * glm::vec3(std::cos(t), std::sin(t), 0)));
    }
}
BENCHMARK(aim_drag_step)->Unit(benchmark::kMicrosecond);

void ring_drag_step(benchmark::State& state) {
    posing_studio s;
    if (!s.open()) return state.SkipWithError(s.error().c_str());
    node* arm = s.pose->joint("upper_arm_L");
    const glm::vec3 axis = arm->parent()->world_rotation() * glm::vec3(0, 0, 1);
    const glm::quat grabbed = arm->world_rotation();
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.02f;
        const glm::quat world = glm::angleAxis(angle, axis) * grabbed;
        const glm::quat local = glm::inverse(arm->parent()->world_rotation()) * world;
        benchmark::DoNotOptimize(s.pose->turn("upper_arm_L", s.pose->limits().euler_within("upper_arm_L", local)));
    }
}
BENCHMARK(ring_drag_step)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
