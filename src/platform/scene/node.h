// A node of the scene graph: name, active flag, parent, ordered children, local transform,
// layer (0-31), tag and components. Space is left-handed with y up, z forward, x right.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/component.h"

namespace lumetta {

class world;

class node {
public:
    node(world& w, std::string name);
    ~node();
    node(const node&) = delete;
    node& operator=(const node&) = delete;

    world& scene() const { return *m_world; }
    std::uint64_t id() const { return m_id; }

    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void set_tag(std::string tag) { m_tag = std::move(tag); }
    int layer() const { return m_layer; }
    void set_layer(int layer) { m_layer = layer & 31; }

    // Own flag, and whether it and every ancestor are active. Showing a node runs on_enable of its
    // components at once; their start waits for the next frame.
    bool active_self() const { return m_active; }
    bool active_in_hierarchy() const;
    void set_active(bool on);
    bool destroy_pending() const { return m_destroy_pending; }

    node* parent() const { return m_parent; }
    std::size_t child_count() const { return m_children.size(); }
    node* child(std::size_t i) const { return i < m_children.size() ? m_children[i].get() : nullptr; }
    const std::vector<std::unique_ptr<node>>& children() const { return m_children; }
    node* create_child(std::string name);
    // Moves this node under new_parent (appended last); keep_world keeps its world transform.
    void set_parent(node* new_parent, bool keep_world = false);
    std::size_t sibling_index() const;
    // Moves the node to position i among its siblings (clamped to the last); a root stays put.
    void set_sibling_index(std::size_t i);
    // Hangs a detached subtree (a fresh copy) under this node, last, and starts what it holds.
    node* adopt(std::unique_ptr<node> child);
    // "a/b/c" below this node by names; the first match at every step; null when absent.
    node* find(std::string_view path) const;
    // The path from the topmost ancestor, for messages.
    std::string path() const;

    // ---- transform ----
    const glm::vec3& local_position() const { return m_position; }
    void set_local_position(const glm::vec3& p);
    const glm::quat& local_rotation() const { return m_rotation; }
    void set_local_rotation(const glm::quat& q);
    const glm::vec3& local_scale() const { return m_scale; }
    void set_local_scale(const glm::vec3& s);
    // Euler angles in degrees, q = qY(y) * qX(x) * qZ(z) about +X, +Y, +Z; read back in (-180, 180].
    glm::vec3 local_euler_deg() const;
    void set_local_euler_deg(const glm::vec3& deg);

    glm::mat4 local_matrix() const;
    glm::mat4 world_matrix() const;
    glm::vec3 world_position() const;
    void set_world_position(const glm::vec3& p);
    glm::quat world_rotation() const;
    void set_world_rotation(const glm::quat& q);
    glm::vec3 forward() const { return world_rotation() * glm::vec3(0, 0, 1); }
    // Bumped by every change to this node's local transform; the renderer uses it to tell what moved.
    std::uint64_t transform_revision() const { return m_transform_revision; }

    // ---- components ----
    template <class T, class... Args>
    T& add_component(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    void attach(std::unique_ptr<component> c);
    const std::vector<std::unique_ptr<component>>& components() const { return m_components; }

    template <class T>
    T* get() const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // On this node or below, depth first; hidden nodes are skipped unless include_hidden.
    template <class T>
    T* get_in_children(bool include_hidden = false) const {
        if (!include_hidden && !m_active) return nullptr;
        if (auto* t = get<T>()) return t;
        for (const auto& ch : m_children)
            if (auto* t = ch->get_in_children<T>(include_hidden)) return t;
        return nullptr;
    }
    template <class T>
    void get_all_in_children(std::vector<T*>& out, bool include_hidden = false) const {
        if (!include_hidden && !m_active) return;
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& ch : m_children) ch->get_all_in_children<T>(out, include_hidden);
    }
    // On this node or its nearest ancestor that has one.
    template <class T>
    T* get_in_parents() const {
        for (const node* n = this; n; n = n->m_parent)
            if (auto* t = n->get<T>()) return t;
        return nullptr;
    }

private:
    friend class world;
    void refresh_running();
    void touch_transform();

    world* m_world;
    std::uint64_t m_id;
    std::string m_name;
    std::string m_tag;
    int m_layer = 0;
    bool m_active = true;
    bool m_destroy_pending = false;
    node* m_parent = nullptr;
    std::vector<std::unique_ptr<node>> m_children;
    std::vector<std::unique_ptr<component>> m_components;
    glm::vec3 m_position{0.0f};
    glm::quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_scale{1.0f};
    std::uint64_t m_transform_revision = 0;
};

// Rotation maths shared by the scene graph and its users.
glm::quat euler_deg_to_quat(const glm::vec3& deg);
glm::vec3 quat_to_euler_deg(const glm::quat& q);

}  // namespace lumetta
