// How the scene description names component kinds and sets their fields. Each kind registers a
// factory and a configure function; configure reads the authored values through `fields`, which
// resolves references ("@path/below/scene", "@path//descendant", "@templates/name") and reports
// unknown keys, wrong types and dangling references by name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/scene/component.h"
#include "platform/scene/node.h"

namespace lumetta {

class engine;
class world;

class scene_refs {
public:
    scene_refs(world& w, engine& e, node* scene_root) : m_world(w), m_engine(e), m_root(scene_root) {}
    world& scene() const { return m_world; }
    engine& services() const { return m_engine; }
    // base: where a path starts (the scene root when null).
    node* resolve(const std::string& ref, std::string& error, node* base = nullptr) const;
    std::vector<std::string>& errors() { return m_errors; }

private:
    world& m_world;
    engine& m_engine;
    node* m_root;
    std::vector<std::string> m_errors;
};

class fields {
public:
    fields(const nlohmann::json& j, scene_refs& refs, std::string context)
        : m_json(j), m_refs(refs), m_context(std::move(context)) {}

    bool has(const char* key) const { return m_json.contains(key); }
    const nlohmann::json* raw(const char* key);
    engine& services() const { return m_refs.services(); }
    world& scene() const { return m_refs.scene(); }
    void error(const std::string& text) { m_refs.errors().push_back(m_context + ": " + text); }
    // The fields of an object inside this one (an effect of a volume), reported as "context: name".
    fields within(const nlohmann::json& j, const std::string& name) const {
        fields inner(j, m_refs, m_context + ": " + name);
        inner.m_used.clear();
        return inner;
    }

    void value(const char* key, float& out);
    void value(const char* key, int& out);
    void value(const char* key, bool& out);
    void value(const char* key, std::string& out);
    void value(const char* key, std::uint32_t& out);
    void value(const char* key, glm::vec2& out);
    void value(const char* key, glm::vec3& out);
    void value(const char* key, glm::vec4& out);
    void value(const char* key, std::vector<std::string>& out);
    // A float field handed to a setter that clamps (the effects' parameters), only when present.
    template <class Setter>
    void number(const char* key, Setter set) {
        float v = 0.0f;
        if (read_number(key, v)) set(v);
    }
    // False when absent; false with an error when present but not a number.
    bool read_number(const char* key, float& out);
    // The text of a named resource (the field holds the resource name).
    void resource_text(const char* key, std::string& out);

    void node_ref(const char* key, node*& out, bool required = true);
    void node_refs(const char* key, std::vector<node*>& out);
    template <class T>
    void component_ref(const char* key, T*& out, bool required = true) {
        node* n = nullptr;
        node_ref(key, n, required);
        if (!n) return;
        out = n->get<T>();
        if (!out) error(std::string(key) + ": node '" + n->path() + "' has no component of the wanted kind");
    }
    template <class T>
    void component_refs(const char* key, std::vector<T*>& out) {
        std::vector<node*> nodes;
        node_refs(key, nodes);
        out.clear();
        for (node* n : nodes) {
            T* c = n->get<T>();
            if (!c) error(std::string(key) + ": node '" + n->path() + "' has no component of the wanted kind");
            out.push_back(c);
        }
    }
    // Reports every key that no configure call read.
    void finish();

private:
    const nlohmann::json* take(const char* key);
    const nlohmann::json& m_json;
    scene_refs& m_refs;
    std::string m_context;
    std::set<std::string> m_used{"type", "enabled"};
};

class component_registry {
public:
    using create_fn = std::function<component&(node&)>;
    using configure_fn = std::function<void(component&, fields&)>;

    template <class T>
    void add(const std::string& type, std::function<void(T&, fields&)> configure) {
        m_kinds[type] = {[](node& n) -> component& { return n.add_component<T>(); },
                         [configure](component& c, fields& f) { configure(static_cast<T&>(c), f); }};
    }
    bool knows(const std::string& type) const { return m_kinds.count(type) != 0; }
    component& create(const std::string& type, node& n) const { return m_kinds.at(type).create(n); }
    void configure(const std::string& type, component& c, fields& f) const { m_kinds.at(type).configure(c, f); }

private:
    struct kind {
        create_fn create;
        configure_fn configure;
    };
    std::map<std::string, kind> m_kinds;
};

// The engine layer's kinds (camera, light, mesh_renderer, volume, colliders, character_controller).
void register_platform_components(component_registry& registry);
// The widgets' kinds (rect, image, button, slider, ...); registered after the engine layer's.
void register_widget_components(component_registry& registry);
// One function a source folder, registered bottom to top: core, then the panels' folders, then
// the studio layer's hub and main view.
// The shared bottom's kinds (bone_angle, ui_cam_rot, ui_policy, ui_input, slider_label, ...).
void register_core_components(component_registry& registry);
// The character's and its panels' kinds (girl, ui_girl, ui_bone_angle, ui_model, ui_poser, ui_face).
void register_character_components(component_registry& registry);
// The save panel's kind (ui_save).
void register_persistence_components(component_registry& registry);
// The background panel's kinds (ui_back, ui_back_select, ui_modify).
void register_background_components(component_registry& registry);
// The camera panel's kinds (ui_cam, NewBehaviourScript1).
void register_camera_components(component_registry& registry);
// The hub and the main view (sys, ui_player).
void register_studio_components(component_registry& registry);
// The rewarded ads' kinds (ad_rewarded, ad_text).
void register_ads_components(component_registry& registry);
// The photo panels' and the camera snapshot's kinds (ui_hd_select, ui_photo, photo_shutter, show_cam).
void register_photo_components(component_registry& registry);
// The lighting panels', the position pad's and the light gizmo's kinds (ui_light, ui_add_light,
// careful_pos, light_debug_show).
void register_lighting_components(component_registry& registry);
// The cloth package's and the outfit kinds (cloth_avatar, mesh_cloth, capsule_cloth_collider,
// NewBehaviourScript, add_cloth_collide, ...).
void register_cloth_components(component_registry& registry);

}  // namespace lumetta
