// A headless context, a renderer and a small world to stage test scenes in, with pixel helpers.
// Scenes are tiny (64 x 48 by default) so that the whole suite stays quick on a CPU rasteriser.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "headless_gl_test.h"
#include "platform/model/gltf_loader.h"
#include "platform/model/model_instance.h"
#include "platform/primitives.h"
#include "platform/render/renderer.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "support/gltf_fixture.h"

namespace lumetta::testing {

// A derived SetUp starts with `ASSERT_NO_FATAL_FAILURE(render_fixture::SetUp());`.
class render_fixture : public headless_gl_test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(headless_gl_test::SetUp());
        std::string error;
        scene = std::make_unique<world>(log);
        gpu = renderer::create(log, error);
        ASSERT_TRUE(gpu) << error;
    }
    void TearDown() override {
        gpu.reset();
        scene.reset();
    }

    // A camera at `position` looking along +z (or turned by euler_deg), no post effects but tone mapping.
    camera& add_camera(const glm::vec3& position, const glm::vec3& euler_deg = glm::vec3(0.0f), float fov_deg = 60.0f) {
        node* n = scene->create_node("camera");
        n->set_local_position(position);
        n->set_local_euler_deg(euler_deg);
        camera& c = n->add_component<camera>();
        c.fov_deg = fov_deg;
        c.clear_color = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        c.post_processing = false;
        return c;
    }
    // The standard skinned strip (support/gltf_fixture.h) loaded into `into` (the scene when none):
    // its root, or null with a test failure said.
    node* add_skinned_strip(world* into = nullptr) {
        skinned_strip strip = make_skinned_strip();
        const std::vector<std::uint8_t> glb = strip.builder.glb();
        load_result loaded = load_gltf_memory(glb.data(), glb.size(), "strip.glb");
        if (!loaded.asset) {
            ADD_FAILURE() << loaded.error;
            return nullptr;
        }
        node* root = instantiate_model(into ? *into : *scene, *loaded.asset, nullptr, log);
        if (!root) ADD_FAILURE() << "the strip did not instantiate";
        return root;
    }
    mesh_renderer& add_mesh(std::shared_ptr<mesh_data> mesh, const glm::vec3& position,
                            const glm::vec3& euler_deg = glm::vec3(0.0f), const glm::vec4& color = glm::vec4(0.8f)) {
        node* n = scene->create_node(mesh->name);
        n->set_local_position(position);
        n->set_local_euler_deg(euler_deg);
        mesh_renderer& r = n->add_component<mesh_renderer>();
        r.mesh = std::move(mesh);
        material m;
        m.base_color = color;
        m.roughness = 0.8f;
        r.materials.push_back(m);
        return r;
    }
    light& add_light(light_type type, const glm::vec3& position, const glm::vec3& euler_deg, float intensity = 1.0f,
                     float range_m = 10.0f) {
        node* n = scene->create_node("light");
        n->set_local_position(position);
        n->set_local_euler_deg(euler_deg);
        light& l = n->add_component<light>();
        l.type = type;
        l.intensity = intensity;
        l.range_m = range_m;
        return l;
    }

    // Turns a node so that its +z (where cameras look and lights shine) points at `target`.
    static void look_at(node& n, const glm::vec3& target) {
        const glm::vec3 dir = glm::normalize(target - n.world_position());
        const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        n.set_world_rotation(glm::quatLookAtLH(dir, up));
    }
    // A light of the given type at `position` shining towards `target`.
    light& add_light_at(light_type type, const glm::vec3& position, const glm::vec3& target, float intensity = 1.0f,
                        float range_m = 10.0f) {
        light& l = add_light(type, position, glm::vec3(0.0f), intensity, range_m);
        look_at(l.owner(), target);
        return l;
    }

    void render() {
        gpu->render(*scene, size);
        pixels = gpu->read_screen_rgba();
    }
    // A photo of the scene at `at`, read in one go (rows top first, as a photo is encoded).
    std::vector<std::uint8_t> take_photo(glm::ivec2 at) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(at.x) * static_cast<std::size_t>(at.y) * 4);
        std::string error;
        EXPECT_TRUE(gpu->render_photo(*scene, at, [&](const renderer::rows_reader& rows) {
            return rows(0, at.y, out.data());
        }, error)) << error;
        return out;
    }
    // Pixel (x, y) with the origin bottom-left.
    std::array<int, 4> at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) + static_cast<std::size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    float luma(int x, int y) const {
        const auto p = at(x, y);
        return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    }
    // Mean luma over a rectangle [x0, x1) x [y0, y1).
    float mean_luma(int x0, int y0, int x1, int y1) const {
        float sum = 0.0f;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += luma(x, y);
        return sum / static_cast<float>((x1 - x0) * (y1 - y0));
    }
    // Writes the last frame for a look by eye; LUMETTA_RENDER_TEST_IMAGES names the folder.
    void keep_image(const std::string& name) {
        const char* folder = std::getenv("LUMETTA_RENDER_TEST_IMAGES");
        if (!folder) return;
        std::string error;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(gpu->capture_png(std::filesystem::path(folder) / (name + ".png"), error)) << error;
    }

    std::unique_ptr<world> scene;
    std::unique_ptr<renderer> gpu;
    glm::ivec2 size{64, 48};
    std::vector<std::uint8_t> pixels;
};

}  // namespace lumetta::testing
