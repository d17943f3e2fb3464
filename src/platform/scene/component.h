// Base of everything that lives on a scene node. The world drives the lifecycle:
// on_enable when the component starts running (enabled and its node active in the hierarchy),
// start once before its first update, update every frame, animate in the animation phase,
// late_update after animation, on_disable when it stops running, on_destroy when it goes.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

namespace lumetta {

class node;
class world;
class component;

// Old-to-new pointer table built by world::instantiate, so that references inside a copied
// subtree point at the copy instead of the template.
class reference_map {
public:
    void add(const node* from, node* to) { m_nodes[from] = to; }
    void add(const component* from, component* to);

    void fix(node*& ref) const {
        if (auto it = m_nodes.find(ref); it != m_nodes.end()) ref = it->second;
    }
    // Components are matched by the address of the whole object, so a field may name its exact
    // kind even where that kind is only declared (as headers keep it); a pointer to a base part
    // other than the component itself is left as it is.
    template <class T>
    void fix(T*& ref) const {
        if (!ref) return;
        if (auto it = m_objects.find(static_cast<const void*>(ref)); it != m_objects.end()) ref = static_cast<T*>(it->second);
    }

private:
    std::unordered_map<const node*, node*> m_nodes;
    std::unordered_map<const void*, void*> m_objects;
};

class component {
public:
    component() = default;
    // Copies carry the authored values only; the copy is attached and started on its own.
    component(const component& other) : m_enabled(other.m_enabled) {}
    component& operator=(const component&) = delete;
    virtual ~component() = default;

    node& owner() const { return *m_node; }
    world& scene() const;

    bool enabled() const { return m_enabled; }
    void set_enabled(bool on);
    bool running() const { return m_running; }
    bool started() const { return m_started; }

    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void animate(float /*dt_s*/) {}
    virtual void late_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    virtual std::unique_ptr<component> clone() const = 0;
    // Called on a fresh copy after the whole subtree was copied.
    virtual void remap(const reference_map&) {}

private:
    friend class node;
    friend class world;
    node* m_node = nullptr;
    bool m_enabled = true;
    bool m_running = false;
    bool m_started = false;
    bool m_start_queued = false;
};

// Gives a component its clone() by copy construction.
template <class Derived, class Base = component>
class component_base : public Base {
public:
    using Base::Base;
    std::unique_ptr<component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace lumetta
