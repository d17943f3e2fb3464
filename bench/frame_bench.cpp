// Frame time of the studio's render at the working resolution (1067 x 600) on this machine's GL
// (llvmpipe here): the mannequin, a backdrop, the floor, a shadowed spot, a shadowed point and a
// directional light, all five picture effects. "still" repeats one frame of an unchanged scene;
// "animating" turns and poses the character and blinks every frame, so skinning, blend shapes and
// the shadow maps are redone each time.
//
// LUMETTA_BENCH_IMAGE=/some/file.png writes the last still frame, to look at.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/engine_log.h"
#include "platform/image_file.h"
#include "platform/model/animator.h"
#include "platform/model/gltf_loader.h"
#include "platform/model/model_instance.h"
#include "platform/primitives.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

constexpr glm::ivec2 working_size{1067, 600};

struct studio {
    engine_log log;
    std::unique_ptr<gl_context> context;
    std::unique_ptr<renderer> gpu;
    std::unique_ptr<world> scene;
    node* model = nullptr;
    skinned_mesh* face = nullptr;
    std::string error;

    bool build() {
        log.set_echo_to_stderr(false);
        context = gl_context::create_headless(log, error);
        if (!context) return false;
        gpu = renderer::create(log, error);
        if (!gpu) return false;
        scene = std::make_unique<world>(log);
        scene->ambient_color = glm::vec4(0.32f, 0.32f, 0.35f, 1.0f);
        const std::filesystem::path assets = std::filesystem::path(LUMETTA_SOURCE_DIR) / "assets";

        node* rig = scene->create_node("rig");
        rig->set_local_position({0, 0, -3.2f});
        node* cam_node = scene->create_node("player_cam", rig);
        cam_node->set_local_position({0, 1.3f, 0});
        cam_node->set_local_euler_deg({3.81f, 0, 0});
        camera& cam = cam_node->add_component<camera>();
        cam.fov_deg = 35.0f;
        cam.far_m = 60.0f;
        cam.clear_color = {0.06f, 0.06f, 0.07f, 1};
        volume& vol = scene->create_node("volume")->add_component<volume>();
        post_profile& p = vol.profile;
        p.color.emplace();
        p.color->set_contrast(10);
        p.color->set_saturation(5);
        p.bloom.emplace();
        p.bloom->set_threshold(1.0f);
        p.bloom->set_intensity(0.3f);
        p.depth.emplace();
        p.depth->set_focus_distance(3.2f);
        p.white.emplace();
        p.white->set_temperature(5);
        p.vignette.emplace();
        p.vignette->set_intensity(0.25f);
        p.vignette->set_smoothness(0.4f);
        cam.post_volume = &vol;

        mesh_renderer& floor = scene->create_node("floor")->add_component<mesh_renderer>();
        floor.mesh = make_floor(14, 14, 4);
        floor.materials.emplace_back();
        floor.materials[0].base_color = {0.46f, 0.45f, 0.44f, 1};
        floor.materials[0].roughness = 0.85f;

        node* back = scene->create_node("backdrop");
        back->set_local_position({0, 2.1f, 2.5f});
        mesh_renderer& plane = back->add_component<mesh_renderer>();
        plane.mesh = make_quad(5.6f, 4.2f);
        plane.cast_shadows = false;
        plane.materials.emplace_back();
        plane.materials[0].kind = material_kind::backdrop;
        plane.materials[0].base_color_texture = load_image_file(assets / "backdrops" / "mountain_meadow.jpg", error);
        plane.materials[0].set_float("_BlurSize", 1.0f);

        load_result loaded = load_gltf_file(assets / "models" / "mannequin_wood.glb");
        if (!loaded.asset) {
            error = loaded.error;
            return false;
        }
        model = instantiate_model(*scene, *loaded.asset, nullptr, log);
        if (!model) {
            error = "the mannequin does not instantiate";
            return false;
        }
        std::vector<skinned_mesh*> meshes;
        model->get_all_in_children(meshes);
        for (skinned_mesh* m : meshes)
            if (m->blend_shape_count() > 0) face = m;

        auto add_light = [&](const char* name, light_type type, glm::vec3 position, glm::vec3 euler_deg) -> light& {
            node* n = scene->create_node(name);
            n->set_local_position(position);
            n->set_local_euler_deg(euler_deg);
            light& l = n->add_component<light>();
            l.type = type;
            return l;
        };
        light& spot = add_light("spot", light_type::spot, {-1.6f, 3.0f, -1.6f}, {45, 40, 0});
        spot.intensity = 1.5f;
        spot.range_m = 10.0f;
        spot.spot_angle_deg = 45.0f;
        spot.inner_spot_angle_deg = 30.0f;
        spot.shadows = shadow_mode::soft;
        spot.shadow_strength = 0.8f;
        light& point = add_light("point", light_type::point, {1.6f, 1.8f, -0.8f}, {0, 0, 0});
        point.intensity = 1.0f;
        point.range_m = 8.0f;
        point.shadows = shadow_mode::soft;
        point.shadow_strength = 0.6f;
        light& sun = add_light("directional", light_type::directional, {0, 4, 0}, {50, -30, 0});
        sun.intensity = 0.8f;
        sun.shadows = shadow_mode::none;

        scene->set_render_phase([this] { gpu->render(*scene, working_size); });
        if (auto* a = model->get<animator>(); a && a->has_state("walk")) a->set_trigger("walk");
        return true;
    }

    void frame(float dt_s) {
        scene->step(dt_s);
        glFinish();  // count the GPU's (here: the CPU rasteriser's) work in the frame
    }
};


void BM_frame_still(benchmark::State& state) {
    studio s;
    if (!s.build()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (int i = 0; i < 3; ++i) s.frame(1.0f / 30.0f);  // shaders compiled, maps drawn
    const std::uint64_t passes_before = s.gpu->shadow_passes_drawn();
    for (auto _ : state) s.frame(0.0f);
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    state.counters["shadow_passes/frame"] = benchmark::Counter(
        static_cast<double>(s.gpu->shadow_passes_drawn() - passes_before), benchmark::Counter::kAvgIterations);
    if (const char* out = std::getenv("LUMETTA_BENCH_IMAGE")) {
        std::string error;
        if (!s.gpu->capture_png(out, error)) state.SkipWithError(error.c_str());
    }
}

void BM_frame_animating(benchmark::State& state) {
    studio s;
    if (!s.build()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (int i = 0; i < 3; ++i) s.frame(1.0f / 30.0f);
    const std::uint64_t passes_before = s.gpu->shadow_passes_drawn();
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f / 30.0f;
        s.model->set_local_euler_deg({0, 15.0f * std::sin(t), 0});
        if (s.face) s.face->set_weight(0, 50.0f + 50.0f * std::sin(3.0f * t));
        s.frame(1.0f / 30.0f);
    }
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    state.counters["shadow_passes/frame"] = benchmark::Counter(
        static_cast<double>(s.gpu->shadow_passes_drawn() - passes_before), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_frame_still)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_frame_animating)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace lumetta

BENCHMARK_MAIN();
