// What the edit history remembers of the staged scene: every value a person can edit, exact (never
// rounded, never put through text), with exact equality. A light is known by its node's id and
// name, so a light brought back is the very node that left. Sections other layers add (joint edits,
// say) ride along as opaque parts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/render_components.h"

namespace lumetta {

struct light_state {
    std::uint64_t node_id = 0;  // the light's top node, a child of the light root
    std::string name;
    light_type type = light_type::point;
    float intensity = 0.0f;
    glm::vec4 color{0.0f};
    shadow_mode shadows = shadow_mode::none;
    float shadow_strength = 0.0f;
    float range_m = 0.0f;
    float spot_angle_deg = 0.0f;
    float inner_spot_angle_deg = 0.0f;
    glm::vec3 position{0.0f};  // local, in the light root
    bool angle_on = false;
    glm::vec3 angle{0.0f};
    bool operator==(const light_state&) const = default;
};

struct angle_override_state {
    bool on = false;
    glm::vec3 angle{0.0f};
    bool operator==(const angle_override_state&) const = default;
};

// One model, shown or not: a hidden model keeps its expression and pose name.
struct model_state {
    std::string name;
    angle_override_state body, head, right_eye, left_eye;
    std::string pose;
    std::vector<float> blend;  // the reference mesh's weights, by index
    bool operator==(const model_state&) const = default;
};

struct camera_state {
    glm::vec3 rig_position{0.0f};  // world
    glm::vec3 local_position{0.0f};
    glm::vec3 angle{0.0f};          // look (x, y) and roll (z)
    float fov_deg = 0.0f;
    bool operator==(const camera_state&) const = default;
};

struct effects_state {
    bool color_on = false, bloom_on = false, depth_on = false, white_on = false, vignette_on = false;
    float exposure = 0, contrast = 0, saturation = 0;
    float threshold = 0, bloom_intensity = 0, scatter = 0;
    glm::vec4 tint{0.0f};
    float focus = 0, focal = 0, aperture = 0;
    float temperature = 0, white_tint = 0;
    float vignette_intensity = 0, smoothness = 0;
    bool operator==(const effects_state&) const = default;
};

struct backdrop_state {
    std::string shown;  // the first shown backdrop's name, empty for none
    glm::vec3 position{0.0f};
    glm::vec3 angle{0.0f};
    glm::vec3 scale{1.0f};
    float blur = 0.0f;
    bool operator==(const backdrop_state&) const = default;
};

// An added section's value behind a type-erased handle, compared by the value's own ==.
class part_value {
public:
    part_value() = default;
    template <class T>
    static part_value of(T value) {
        part_value v;
        v.m_held = std::make_shared<const holder<T>>(std::move(value));
        return v;
    }
    template <class T>
    const T* as() const {
        auto* h = dynamic_cast<const holder<T>*>(m_held.get());
        return h ? &h->value : nullptr;
    }
    bool operator==(const part_value& other) const {
        if (m_held == other.m_held) return true;
        return m_held && other.m_held && m_held->equals(*other.m_held);
    }

private:
    struct base {
        virtual ~base() = default;
        virtual bool equals(const base& other) const = 0;
    };
    template <class T>
    struct holder : base {
        explicit holder(T v) : value(std::move(v)) {}
        bool equals(const base& other) const override {
            auto* o = dynamic_cast<const holder<T>*>(&other);
            return o && o->value == value;
        }
        T value;
    };
    std::shared_ptr<const base> m_held;
};

struct scene_state {
    std::string model;  // the current model's node name
    std::vector<model_state> models;
    std::vector<light_state> lights;  // in the light root's order
    glm::vec4 ambient{0.0f};
    camera_state cam;
    effects_state effects;
    backdrop_state backdrop;
    std::vector<part_value> parts;  // the added sections, in the order they were added
    bool operator==(const scene_state&) const = default;
};

// The names of the sections that differ, for a reader of a failed comparison.
std::vector<std::string> differing_sections(const scene_state& a, const scene_state& b);

}  // namespace lumetta
