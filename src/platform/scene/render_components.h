// What the renderer draws, held as plain data on scene nodes. The renderer reads these every frame;
// nothing here knows about GL.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/mesh.h"
#include "platform/scene/component.h"

namespace lumetta {

// An offscreen colour target a camera renders into; read back as RGBA8 rows bottom-up.
struct render_texture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // filled by the renderer after each render into it
    std::uint64_t rendered_frames = 0;
};

struct ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

class volume;

class camera : public component_base<camera> {
public:
    float fov_deg = 60.0f;  // vertical field of view
    float near_m = 0.05f;
    float far_m = 200.0f;
    std::uint32_t culling_mask = 0xffffffffu;  // bit n shows layer n
    // Viewport as a fraction of the target (x, y, width, height), origin bottom-left.
    glm::vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};
    glm::vec4 clear_color{0.08f, 0.08f, 0.09f, 1.0f};
    int depth = 0;                 // cameras render in increasing depth
    bool post_processing = true;   // run the volume's effects on this camera's image
    class volume* post_volume = nullptr;  // whose profile; null: the first running volume
    std::shared_ptr<render_texture> target;  // null: the screen
    // Render once into target at the next render phase, then clear this flag (the camera need
    // not be enabled for that).
    bool render_once_requested = false;

    // Pixel rectangle (x, y, w, h) of the viewport on a target of the given size.
    glm::ivec4 pixel_rect(glm::ivec2 target_size) const;
    glm::mat4 view_matrix() const;  // scene space, left-handed
    // Ray from the camera through a pixel of a target of the given size (origin bottom-left).
    ray screen_point_to_ray(glm::vec2 pixel, glm::ivec2 target_size) const;
    void remap(const reference_map& refs) override;
    // Where a world point lands in pixels (z = distance along the view axis), for gizmos and tests.
    glm::vec3 world_to_screen_point(const glm::vec3& p, glm::ivec2 target_size) const;
};

// Numbers match the stored scene records: 0 spot, 1 directional, 2 point.
enum class light_type : int { spot = 0, directional = 1, point = 2 };
enum class shadow_mode : int { none = 0, hard = 1, soft = 2 };

class light : public component_base<light> {
public:
    light_type type = light_type::point;
    float intensity = 1.0f;
    glm::vec4 color{1.0f};
    shadow_mode shadows = shadow_mode::none;
    float shadow_strength = 1.0f;  // 0 casts no visible shadow, 1 full
    float range_m = 10.0f;         // point and spot: light fades smoothly to zero here
    float spot_angle_deg = 30.0f;        // full outer cone angle
    float inner_spot_angle_deg = 20.0f;  // full inner cone angle (full strength inside)
};

// A static mesh with its own material instances: changing one never touches another renderer.
class mesh_renderer : public component_base<mesh_renderer> {
public:
    std::shared_ptr<const mesh_data> mesh;
    std::vector<material> materials;  // one per submesh; at least one
    bool cast_shadows = true;
    bool receive_shadows = true;

    material* material_instance(std::size_t i = 0) { return i < materials.size() ? &materials[i] : nullptr; }
};

// A skinned mesh with blend shapes. Weights are in units where 100 is full strength and are
// never clamped. Joints are scene nodes; their world matrices times the inverse binds skin the mesh.
class skinned_mesh : public component_base<skinned_mesh> {
public:
    struct part {
        std::shared_ptr<const mesh_data> geometry;
        int material = 0;
    };
    std::vector<part> parts;
    std::vector<material> materials;
    std::vector<node*> joints;
    std::vector<glm::mat4> inverse_bind;
    std::vector<std::string> blend_shape_names;
    bool cast_shadows = true;

    int blend_shape_count() const { return static_cast<int>(blend_shape_names.size()); }
    std::string blend_shape_name(int i) const;
    // Outside 0..count-1: reads 0, writes nothing.
    float weight(int i) const;
    void set_weight(int i, float w);
    const std::vector<float>& weights() const { return m_weights; }
    void set_blend_shapes(std::vector<std::string> names, std::vector<float> weights);
    // Bumped whenever a weight really changes, so the renderer re-blends only then.
    std::uint64_t weights_revision() const { return m_weights_revision; }

    void remap(const reference_map& refs) override;

private:
    std::vector<float> m_weights;
    std::uint64_t m_weights_revision = 1;
};

// Poly-line in world space (or the node's space), drawn unlit; gizmos put these on layer 5.
class line_renderer : public component_base<line_renderer> {
public:
    std::vector<glm::vec3> points;
    bool loop = false;
    bool world_space = true;
    float width_px = 2.0f;
    glm::vec4 color{1.0f};
};

// ---- post-processing profile: each parameter keeps itself inside its domain on every write ----

struct color_adjustments {
    bool active = true;
    float post_exposure() const { return m_post_exposure; }
    float contrast() const { return m_contrast; }
    float saturation() const { return m_saturation; }
    void set_post_exposure(float ev);  // unbounded (non-finite ignored)
    void set_contrast(float v);        // -100..100
    void set_saturation(float v);      // -100..100
private:
    float m_post_exposure = 0.0f, m_contrast = 0.0f, m_saturation = 0.0f;
};

struct bloom_effect {
    bool active = true;
    float threshold() const { return m_threshold; }
    float intensity() const { return m_intensity; }
    float scatter() const { return m_scatter; }
    glm::vec4 tint() const { return m_tint; }
    void set_threshold(float v);  // >= 0, gamma space
    void set_intensity(float v);  // >= 0
    void set_scatter(float v);    // 0..1
    void set_tint(const glm::vec4& c) { m_tint = c; }
private:
    float m_threshold = 0.9f, m_intensity = 0.0f, m_scatter = 0.7f;
    glm::vec4 m_tint{1.0f};
};

struct depth_of_field {
    bool active = true;
    float focus_distance() const { return m_focus_distance; }
    float focal_length() const { return m_focal_length; }
    float aperture() const { return m_aperture; }
    void set_focus_distance(float m);   // >= 0.1
    void set_focal_length(float mm);    // 1..300
    void set_aperture(float f_number);  // 1..32
private:
    float m_focus_distance = 10.0f, m_focal_length = 50.0f, m_aperture = 5.6f;
};

struct white_balance {
    bool active = true;
    float temperature() const { return m_temperature; }
    float tint() const { return m_tint; }
    void set_temperature(float v);  // -100..100
    void set_tint(float v);         // -100..100
private:
    float m_temperature = 0.0f, m_tint = 0.0f;
};

struct vignette_effect {
    bool active = true;
    float intensity() const { return m_intensity; }
    float smoothness() const { return m_smoothness; }
    void set_intensity(float v);   // 0..1
    void set_smoothness(float v);  // 0.01..1
private:
    float m_intensity = 0.0f, m_smoothness = 0.2f;
};

// A profile holds any of the five effects; studio code fetches them by kind and copes with absence.
struct post_profile {
    std::optional<color_adjustments> color;
    std::optional<bloom_effect> bloom;
    std::optional<depth_of_field> depth;
    std::optional<white_balance> white;
    std::optional<vignette_effect> vignette;

    template <class T> T* get();
};
template <> inline color_adjustments* post_profile::get<color_adjustments>() { return color ? &*color : nullptr; }
template <> inline bloom_effect* post_profile::get<bloom_effect>() { return bloom ? &*bloom : nullptr; }
template <> inline depth_of_field* post_profile::get<depth_of_field>() { return depth ? &*depth : nullptr; }
template <> inline white_balance* post_profile::get<white_balance>() { return white ? &*white : nullptr; }
template <> inline vignette_effect* post_profile::get<vignette_effect>() { return vignette ? &*vignette : nullptr; }

// The scene component that holds a profile. The renderer applies the profile of the volume the
// camera's `post_volume` names, or the first running volume in the scene.
class volume : public component_base<volume> {
public:
    post_profile profile;
};

}  // namespace lumetta
