// The live scene and its frame loop. One frame runs, in this order: start pending components ->
// deliver input events -> update -> delayed calls that are due -> animation -> late_update ->
// end-of-frame destruction -> render. Everything runs on the main thread; other threads only
// post continuations through post_to_main.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/node.h"

namespace lumetta {

class engine_log;
class engine;

class world {
public:
    explicit world(engine_log& log);
    ~world();
    world(const world&) = delete;
    world& operator=(const world&) = delete;

    engine_log& log() const { return m_log; }
    // The services (screen, store, files, ...) of the running program; null in bare test worlds.
    engine* services() const { return m_services; }
    void set_services(engine* e) { m_services = e; }

    node& root() { return *m_root; }
    // Templates live here: an inactive root outside the live scene that is never rendered.
    node& template_root() { return *m_templates; }

    node* create_node(std::string name, node* parent = nullptr);
    // Deep copy of a subtree with its components under parent (the live root when null);
    // references that pointed inside the template point into the copy.
    node* instantiate(const node& tmpl, node* parent = nullptr);
    // Deferred to the end of the frame; until then the node is still a child of its parent.
    void destroy(node* n);
    node* find_node(std::uint64_t id) const;
    // Whether a node pointer still names a live node (panels holding references check this
    // before writing into a node that may have been destroyed under them).
    bool is_live(const node* n) const { return n && m_live.count(n) != 0; }

    // Runs fn after delay_s seconds of frame time, unless owner is destroyed first.
    void invoke_after(component& owner, float delay_s, std::function<void()> fn);
    // Thread-safe: fn runs on the main thread during the next frame's update phase.
    void post_to_main(std::function<void()> fn);
    // Thread-safe: how many posted continuations wait for the next frame.
    std::size_t waiting_for_main() const;

    // Hooks the program installs: input delivery and rendering are not the world's business.
    void set_input_phase(std::function<void()> fn) { m_input_phase = std::move(fn); }
    void set_render_phase(std::function<void()> fn) { m_render_phase = std::move(fn); }

    void step(float dt_s);
    float delta_time() const { return m_dt_s; }
    double time_s() const { return m_time_s; }
    std::uint64_t frame_count() const { return m_frame; }

    glm::vec4 ambient_color{0.2f, 0.2f, 0.22f, 1.0f};

private:
    friend class node;
    friend class component;
    std::uint64_t register_node(node* n);
    void unregister_node(node* n);
    void queue_start(component* c);
    void forget_component(component* c);
    void collect_running(node& n, std::vector<component*>& out);
    void destroy_now(node* n);
    void run_destruction();

    engine_log& m_log;
    engine* m_services = nullptr;
    std::uint64_t m_next_id = 1;
    std::unordered_map<std::uint64_t, node*> m_nodes;
    std::unordered_set<const node*> m_live;
    std::unique_ptr<node> m_root;
    std::unique_ptr<node> m_templates;
    std::vector<component*> m_pending_start;
    std::vector<node*> m_pending_destroy;
    struct delayed_call {
        component* owner;
        double due_s;
        std::uint64_t order;
        std::function<void()> fn;
    };
    std::vector<delayed_call> m_delayed;
    std::uint64_t m_delayed_order = 0;
    mutable std::mutex m_main_queue_mutex;
    std::vector<std::function<void()>> m_main_queue;
    std::function<void()> m_input_phase;
    std::function<void()> m_render_phase;
    float m_dt_s = 0.0f;
    double m_time_s = 0.0;
    std::uint64_t m_frame = 0;
    std::vector<component*> m_frame_components;
};

}  // namespace lumetta
