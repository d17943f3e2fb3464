// What the skirt's cloth costs a frame. The shipped models, outfits and colliders come from the
// shipped scene description; the wooden model walks, or holds a pose.
//   cloth_step              the cloth's own work in one walking frame (skinned targets, solver,
//                           output mesh)
//   frame_walking/0, /1     a whole world frame (animation and late updates) without and with the
//                           cloth: the difference is what dressing the skirt as cloth adds
//   frame_held/0, /1        the same in a held pose, where the settled cloth sleeps
//   rendered_walking/0, /1  walking with the working-resolution render on this machine's GL
//                           (llvmpipe here), the cloth's mesh uploaded every frame
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/scene_builder.h"
#include "character/girl.h"
#include "platform/cloth/mesh_cloth.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

constexpr glm::ivec2 working_size{1067, 600};

struct dressed_studio {
    engine_log log;
    engine services{log};
    std::unique_ptr<gl_context> context;
    std::unique_ptr<renderer> gpu;
    std::unique_ptr<world> w;
    node* model = nullptr;
    mesh_cloth* cloth = nullptr;
    std::string error;

    bool build(bool cloth_on, bool rendered, const char* pose = "walk") {
        log.set_echo_to_stderr(false);
        services.folders.assets = std::filesystem::path(LUMETTA_SOURCE_DIR) / "assets";
        services.resources = resources(services.folders.assets);
        if (rendered) {
            context = gl_context::create_headless(log, error);
            if (!context) return false;
            gpu = renderer::create(log, error);
            if (!gpu) return false;
        }
        w = std::make_unique<world>(log);
        w->set_services(&services);

        std::ifstream in(services.folders.assets / "scene/studio.json");
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json shipped;
        try {
            shipped = nlohmann::json::parse(text.str());
        } catch (const nlohmann::json::exception& e) {
            error = e.what();
            return false;
        }
        // Only the models with their outfits, and what a picture of them needs.
        nlohmann::json doc = {{"templates", nlohmann::json::array()}, {"nodes", nlohmann::json::array()}};
        for (const auto& t : shipped["templates"])
            if (t.value("name", "").rfind("outfit_", 0) == 0) doc["templates"].push_back(t);
        for (const auto& n : shipped["nodes"])
            if (n.value("name", "") == "girls" || n.value("name", "") == "set") doc["nodes"].push_back(n);
        scene_build_result built = build_scene_from_text(*w, services, doc.dump(), "cloth bench scene");
        if (!built.ok) {
            error = built.errors.empty() ? "the scene does not build" : built.errors.front();
            return false;
        }
        node* cam_node = w->create_node("camera", built.root);
        cam_node->set_local_position({0, 1.3f, -3.2f});
        cam_node->set_local_euler_deg({3.8f, 0, 0});
        camera& cam = cam_node->add_component<camera>();
        cam.fov_deg = 35.0f;
        node* sun = w->create_node("sun", built.root);
        sun->set_local_euler_deg({50, -30, 0});
        light& l = sun->add_component<light>();
        l.type = light_type::directional;
        l.shadows = shadow_mode::soft;
        if (gpu) w->set_render_phase([this] { gpu->render(*w, working_size); });

        built.root->set_active(true);
        model = built.root->find("girls/mannequin_wood");
        if (!model) {
            error = "no wooden model";
            return false;
        }
        frame();  // the outfits are dressed
        frame();  // and their components start
        cloth = model->get_in_children<mesh_cloth>();
        if (!cloth || !cloth->simulating()) {
            error = "the skirt does not simulate";
            return false;
        }
        cloth->set_enabled(cloth_on);
        if (girl* g = model->get<girl>()) g->poser(pose);
        for (int i = 0; i < 240; ++i) frame();  // into the stride, or settled
        return true;
    }

    void frame() {
        w->step(1.0f / 60.0f);
        if (gpu) glFinish();  // count the CPU rasteriser's work in the frame
    }
};

void BM_cloth_step(benchmark::State& state) {
    dressed_studio s;
    if (!s.build(true, false)) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.w->step(1.0f / 60.0f);  // walks on (stepping the cloth too, untimed)
        state.ResumeTiming();
        s.cloth->late_update();
    }
    state.counters["particles"] = static_cast<double>(s.cloth->solver().particle_count());
    state.counters["colliders"] = static_cast<double>(s.cloth->colliders().size());
}

void BM_frame_walking(benchmark::State& state) {
    dressed_studio s;
    if (!s.build(state.range(0) != 0, false)) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) s.frame();
}

void BM_frame_held(benchmark::State& state) {
    dressed_studio s;
    if (!s.build(state.range(0) != 0, false, "contrapposto")) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) s.frame();
    state.counters["asleep"] = s.cloth->sleeping() ? 1.0 : 0.0;
}

void BM_rendered_walking(benchmark::State& state) {
    dressed_studio s;
    if (!s.build(state.range(0) != 0, true)) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) s.frame();
}

BENCHMARK(BM_cloth_step)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_frame_walking)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_frame_held)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_rendered_walking)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace lumetta

BENCHMARK_MAIN();
