/*
 * Owns the node trees and drives them one frame at a time through step. Work requested during a
 * frame (starts, delayed calls, posted functions, destruction) goes into queues, and step drains
 * each at a fixed point. Queues are swapped or moved out before their callbacks run, so a callback
 * can add new work without disturbing the loop that called it. Nodes are found by id or by
 * address, and both records must be dropped before a node's memory goes.
 */
#include "platform/scene/world.h"

#include <algorithm>

#include "platform/engine_log.h"

namespace lumetta {

world::world(engine_log& log) : m_log(log) {
    m_root = std::make_unique<node>(*this, "");
    m_templates = std::make_unique<node>(*this, "templates");
    m_templates->m_active = false;
}

world::~world() {
    // Tear down without lifecycle callbacks: the program is ending and services may be gone.
    m_pending_start.clear();
    m_delayed.clear();
    // The trees go down in the body, while the maps and queues still exist, so an unregister_node
    // call made on the way finds them intact.
    m_root.reset();
    m_templates.reset();
}

// Ids count up and are not handed out again, so a stale id finds nothing rather than a newer node.
std::uint64_t world::register_node(node* n) {
    const std::uint64_t id = m_next_id++;
    m_nodes[id] = n;
    m_live.insert(n);
    return id;
}

// Must run while the node still holds its components, since each has to be removed from the queues
// by pointer.
void world::unregister_node(node* n) {
    m_nodes.erase(n->id());
    m_live.erase(n);
    for (const auto& c : n->m_components) forget_component(c.get());
}

node* world::find_node(std::uint64_t id) const {
    auto it = m_nodes.find(id);
    return it == m_nodes.end() ? nullptr : it->second;
}

node* world::create_node(std::string name, node* parent) {
    return (parent ? parent : m_root.get())->create_child(std::move(name));
}

namespace {
// Copies parent before children and records each old-to-new pair in refs. References held by the
// copied components are not corrected here; instantiate does that once the whole tree exists.
std::unique_ptr<node> copy_subtree(world& w, const node& from, reference_map& refs,
                                   std::vector<component*>& copies) {
    auto to = std::make_unique<node>(w, from.name());
    refs.add(&from, to.get());
    to->set_tag(from.tag());
    to->set_layer(from.layer());
    to->set_local_position(from.local_position());
    to->set_local_rotation(from.local_rotation());
    to->set_local_scale(from.local_scale());
    if (!from.active_self()) to->set_active(false);
    for (const auto& c : from.components()) {
        std::unique_ptr<component> copy = c->clone();
        refs.add(c.get(), copy.get());
        copies.push_back(copy.get());
        to->attach(std::move(copy));  // detached: active_in_hierarchy is false, nothing runs yet
    }
    for (const auto& child : from.children()) {
        auto c = copy_subtree(w, *child, refs, copies);
        to->adopt(std::move(c));
    }
    return to;
}
}  // namespace

node* world::instantiate(const node& tmpl, node* parent) {
    reference_map refs;
    std::vector<component*> copies;
    std::unique_ptr<node> copy = copy_subtree(*this, tmpl, refs, copies);
    // Remapping waits for the full copy because a component may point to a node copied after it,
    // such as a joint further down. It comes before adopt, which starts the components, so they do
    // not wake up holding template pointers.
    for (component* c : copies) c->remap(refs);
    node* target = parent ? parent : m_root.get();
    return target->adopt(std::move(copy));
}

void world::destroy(node* n) {
    // Both roots are refused, and the pending flag keeps a node from being queued twice.
    if (!n || n == m_root.get() || n == m_templates.get() || n->m_destroy_pending) return;
    n->m_destroy_pending = true;
    m_pending_destroy.push_back(n);
}

void world::invoke_after(component& owner, float delay_s, std::function<void()> fn) {
    // A zero delay asked for in update runs later in the same frame; asked for inside a delayed
    // call, it waits for the next one.
    m_delayed.push_back({&owner, m_time_s + delay_s, m_delayed_order++, std::move(fn)});
}

void world::post_to_main(std::function<void()> fn) {
    std::lock_guard lock(m_main_queue_mutex);
    m_main_queue.push_back(std::move(fn));
}

std::size_t world::waiting_for_main() const {
    std::lock_guard lock(m_main_queue_mutex);
    return m_main_queue.size();
}

void world::queue_start(component* c) {
    if (c->m_start_queued) return;
    c->m_start_queued = true;
    m_pending_start.push_back(c);
}

void world::forget_component(component* c) {
    std::erase(m_pending_start, c);
    std::erase_if(m_delayed, [c](const delayed_call& d) { return d.owner == c; });
    // Nulled rather than erased: step may be walking this list by index, and closing the gap would
    // skip a component.
    std::replace(m_frame_components.begin(), m_frame_components.end(), c, static_cast<component*>(nullptr));
}

void world::collect_running(node& n, std::vector<component*>& out) {
    // An inactive node hides its whole subtree from the frame.
    if (!n.m_active) return;
    for (const auto& c : n.m_components)
        if (c->m_running && c->m_started) out.push_back(c.get());
    for (std::size_t i = 0; i < n.m_children.size(); ++i) collect_running(*n.m_children[i], out);
}

void world::step(float dt_s) {
    m_dt_s = dt_s;
    m_time_s += dt_s;
    ++m_frame;

    // Start phase: components that began running since the last frame.
    std::vector<component*> starting;
    // Anything queued by a start call lands in the emptied list and starts next frame.
    starting.swap(m_pending_start);
    for (component* c : starting) {
        c->m_start_queued = false;
        if (c->m_running && !c->m_started) {
            c->m_started = true;
            c->start();
        } else if (!c->m_started) {
            // Stopped again before its start: it starts when it next runs.
        }
    }

    if (m_input_phase) m_input_phase();

    {
        std::vector<std::function<void()>> queued;
        {
            std::lock_guard lock(m_main_queue_mutex);
            // The functions run after the lock is released, because one that calls post_to_main
            // would otherwise deadlock on the same mutex. What it posts runs next frame.
            queued.swap(m_main_queue);
        }
        for (auto& fn : queued) fn();
    }

    m_frame_components.clear();
    collect_running(*m_root, m_frame_components);
    // m_running is tested again at each turn, since an earlier update may have stopped a component
    // further along.
    for (std::size_t i = 0; i < m_frame_components.size(); ++i)
        if (component* c = m_frame_components[i]; c && c->m_running) c->update();

    // Delayed calls that are due, oldest first; a call may schedule another.
    std::vector<delayed_call> due;
    for (auto it = m_delayed.begin(); it != m_delayed.end();) {
        // The small tolerance absorbs rounding in the summed frame time, which could otherwise
        // push a call one frame late.
        if (it->due_s <= m_time_s + 1e-9) {
            due.push_back(std::move(*it));
            it = m_delayed.erase(it);
        } else {
            ++it;
        }
    }
    // Calls due at the same time run in the order they were scheduled: at 1.0 s, order 4 goes
    // before order 7.
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) {
        return a.due_s != b.due_s ? a.due_s < b.due_s : a.order < b.order;
    });
    for (auto& d : due) d.fn();

    // Gathered again because updates and delayed calls may have shown or hidden nodes. All animate
    // calls finish before the first late_update, so late_update sees the finished pose.
    m_frame_components.clear();
    collect_running(*m_root, m_frame_components);
    for (std::size_t i = 0; i < m_frame_components.size(); ++i)
        if (component* c = m_frame_components[i]; c && c->m_running) c->animate(dt_s);
    for (std::size_t i = 0; i < m_frame_components.size(); ++i)
        if (component* c = m_frame_components[i]; c && c->m_running) c->late_update();
    m_frame_components.clear();

    // Comes before rendering, so nodes destroyed this frame are not drawn.
    run_destruction();

    if (m_render_phase) m_render_phase();
}

// Runs the callbacks from the deepest nodes upwards while the subtree is still whole;
// run_destruction frees the memory afterwards.
void world::destroy_now(node* n) {
    for (std::size_t i = 0; i < n->m_children.size(); ++i) destroy_now(n->m_children[i].get());
    for (const auto& c : n->m_components) {
        if (c->m_running) {
            c->m_running = false;
            c->on_disable();
        }
        c->on_destroy();
    }
}

void world::run_destruction() {
    // Repeats until empty, so nodes destroyed from within on_disable or on_destroy go in the same
    // frame.
    while (!m_pending_destroy.empty()) {
        std::vector<node*> batch;
        batch.swap(m_pending_destroy);
        std::vector<std::uint64_t> ids;
        // Ids are read before anything is freed. If a batch holds node 5 and its child 7, removing
        // 5 frees 7 too, and the lookup of 7 then finds nothing instead of touching a dead
        // pointer.
        for (node* n : batch) ids.push_back(n->id());
        for (std::uint64_t id : ids) {
            node* n = find_node(id);  // may already be gone with a destroyed ancestor
            if (!n || !n->m_parent) continue;
            destroy_now(n);
            auto& siblings = n->m_parent->m_children;
            // Searched after the callbacks, which may have changed the sibling list. Erasing the
            // owning pointer deletes the subtree.
            auto it = std::find_if(siblings.begin(), siblings.end(), [n](auto& c) { return c.get() == n; });
            if (it != siblings.end()) siblings.erase(it);
        }
    }
}

}  // namespace lumetta
