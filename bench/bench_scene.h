// The studio's scene at the working resolution, built from the engine alone: the mannequin on its
// floor before a photographed backdrop, a soft-shadowed spot and point light, an unshadowed
// directional light, and the picture effects asked for. Shared by the frame benchmark and the tool
// that writes reference frames, so both look at the same picture.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

namespace lumetta::bench {

constexpr glm::ivec2 working_size{1067, 600};

enum effect_bits : unsigned {
    fx_color = 1, fx_bloom = 2, fx_depth = 4, fx_white = 8, fx_vignette = 16, fx_all = 31,
    // Not in fx_all: a bloom strong and wide enough that a change to the bloom passes shows in the
    // picture (the studio-like one above changes this set by only a few 255ths).
    fx_strong_bloom = 32,
    // Not in fx_all either: a wide-open lens, so the backdrop and the floor's far end blur by many
    // pixels and the gather's disc shape shows (the studio-like one above blurs by only a few).
    fx_strong_depth = 64,
};

struct bench_scene {
    engine_log log;
    std::unique_ptr<gl_context> context;
    std::unique_ptr<renderer> gpu;
    std::unique_ptr<world> scene;
    node* model = nullptr;
    skinned_mesh* face = nullptr;
    std::vector<node*> extra_lights;
    glm::ivec2 size = working_size;
    std::string error;

    bool build(unsigned effects = fx_all, int shadowed_lights = 2) {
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
        if (effects & fx_color) {
            p.color.emplace();
            p.color->set_contrast(10);
            p.color->set_saturation(5);
        }
        if (effects & fx_bloom) {
            p.bloom.emplace();
            p.bloom->set_threshold(1.0f);
            p.bloom->set_intensity(0.3f);
        }
        if (effects & fx_strong_bloom) {
            p.bloom.emplace();
            p.bloom->set_threshold(0.5f);
            p.bloom->set_intensity(1.0f);
            p.bloom->set_scatter(0.9f);
        }
        if (effects & fx_depth) {
            p.depth.emplace();
            p.depth->set_focus_distance(3.2f);
        }
        if (effects & fx_strong_depth) {
            p.depth.emplace();
            p.depth->set_focus_distance(3.2f);
            p.depth->set_focal_length(85.0f);
            p.depth->set_aperture(1.4f);
        }
        if (effects & fx_white) {
            p.white.emplace();
            p.white->set_temperature(5);
        }
        if (effects & fx_vignette) {
            p.vignette.emplace();
            p.vignette->set_intensity(0.25f);
            p.vignette->set_smoothness(0.4f);
        }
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
        // More soft-shadowed spots around the figure, dimmer so the picture stays lit alike.
        for (int i = 2; i < shadowed_lights; ++i) {
            const float a = 0.8f * static_cast<float>(i);
            light& more = add_light("more", light_type::spot, {3.0f * std::sin(a), 2.6f, -3.0f * std::cos(a)},
                                    {40, glm::degrees(-a), 0});
            more.intensity = 0.3f;
            more.range_m = 9.0f;
            more.spot_angle_deg = 50.0f;
            more.shadows = shadow_mode::soft;
            more.shadow_strength = 0.7f;
        }

        scene->set_render_phase([this] { gpu->render(*scene, size); });
        return true;
    }

    light& add_light(const char* name, light_type type, glm::vec3 position, glm::vec3 euler_deg) {
        node* n = scene->create_node(name);
        n->set_local_position(position);
        n->set_local_euler_deg(euler_deg);
        light& l = n->add_component<light>();
        l.type = type;
        return l;
    }

    void frame(float dt_s) {
        scene->step(dt_s);
        glFinish();  // count the GPU's (here: the CPU rasteriser's) work in the frame
    }
};

}  // namespace lumetta::bench
