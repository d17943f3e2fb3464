/*
 * Implements the scene tree: each node owns its children and components, and keeps a local
 * position, rotation and scale from which world values are computed on demand by walking up the
 * parents. Changes to the tree or to the active flag end in refresh_running(), which compares what
 * should run with what does and calls on_enable or on_disable on the difference. Transform setters
 * go through touch_transform() so that the revision moves with every change.
 */
#include "platform/scene/node.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/world.h"

namespace lumetta {

glm::quat euler_deg_to_quat(const glm::vec3& deg) {
    const glm::vec3 r = glm::radians(deg);
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // Applied to a vector, the rightmost factor acts first: roll about z, then pitch about x, then
    // yaw about y. quat_to_euler_deg relies on this order.
    return qy * qx * qz;
}

namespace {
// atan2 answers in [-180, 180]; the contract is (-180, 180].
float wrap_half_open(float deg) { return deg <= -180.0f ? deg + 360.0f : deg; }
}  // namespace

glm::vec3 quat_to_euler_deg(const glm::quat& q) {
    // For R = Ry * Rx * Rz: R[1][2] = -sin x, R[0][2] = sin y cos x, R[2][2] = cos y cos x,
    // R[1][0] = cos x sin z, R[1][1] = cos x cos z (row, column).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto at = [&](int row, int col) { return m[col][row]; };  // glm is column-major
    const float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {  // gimbal lock: fold the roll into the yaw
        // With cos x near 0 the terms used above vanish, and only yaw and roll combined can be
        // recovered. Pitch 90, yaw 30, roll 10 comes back as about (90, 20, 0), the same rotation.
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    return {wrap_half_open(glm::degrees(x)), wrap_half_open(glm::degrees(y)), wrap_half_open(glm::degrees(z))};
}

node::node(world& w, std::string name) : m_world(&w), m_name(std::move(name)) { m_id = w.register_node(this); }

node::~node() {
    // Children first, so every component goes before the node that owns its parent.
    m_children.clear();
    m_world->unregister_node(this);
    m_components.clear();
}

bool node::active_in_hierarchy() const {
    for (const node* n = this; n; n = n->m_parent)
        if (!n->m_active) return false;
    // Only nodes hanging from the live root can be active; templates and detached copies are not.
    const node* top = this;
    while (top->m_parent) top = top->m_parent;
    return top == &m_world->root();
}

void node::set_active(bool on) {
    if (m_active == on) return;
    m_active = on;
    // Descendants are revisited too, but one whose own flag is off stays stopped.
    refresh_running();
}

node* node::create_child(std::string name) {
    auto child = std::make_unique<node>(*m_world, std::move(name));
    node* raw = child.get();
    child->m_parent = this;
    m_children.push_back(std::move(child));
    raw->refresh_running();
    return raw;
}

// Takes ownership of a parentless subtree. Its components could not run while detached; those that
// are enabled start here if this node is active under the live root.
node* node::adopt(std::unique_ptr<node> child) {
    node* raw = child.get();
    child->m_parent = this;
    m_children.push_back(std::move(child));
    raw->touch_transform();
    raw->refresh_running();
    return raw;
}

void node::set_parent(node* new_parent, bool keep_world) {
    if (!new_parent || !m_parent || new_parent == m_parent) return;  // roots stay roots
    for (const node* n = new_parent; n; n = n->m_parent)
        if (n == this) return;  // would make a cycle
    // The world pose has to be read before relinking, since it is computed through the current
    // parent.
    const glm::vec3 wp = world_position();
    const glm::quat wr = world_rotation();
    auto& siblings = m_parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == this; });
    // Ownership is moved out before the slot is erased; erasing it first would destroy this node.
    std::unique_ptr<node> self = std::move(*it);
    siblings.erase(it);
    m_parent = new_parent;
    new_parent->m_children.push_back(std::move(self));
    // Position and rotation are restored; the local scale stays as it was.
    if (keep_world) {
        set_world_position(wp);
        set_world_rotation(wr);
    }
    touch_transform();
    refresh_running();
}

std::size_t node::sibling_index() const {
    if (!m_parent) return 0;
    const auto& siblings = m_parent->m_children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return i;
    return 0;
}

void node::set_sibling_index(std::size_t i) {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    const std::size_t from = sibling_index();
    const std::size_t to = std::min(i, siblings.size() - 1);
    if (from == to) return;
    std::unique_ptr<node> self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    // The index counts positions after the removal. Moving A to 2 in A B C D leaves B C D, then
    // gives B C A D; an index of 9 is clamped to 3 and lands at the end.
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(to), std::move(self));
}

// Walks down one name at a time, taking the first child that matches. Empty parts are skipped, so
// "/a//b" equals "a/b", and an empty path returns this node.
node* node::find(std::string_view path) const {
    const node* at = this;
    while (!path.empty() && at) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const node* next = nullptr;
        for (const auto& c : at->m_children)
            if (c->m_name == part) {
                next = c.get();
                break;
            }
        at = next;
    }
    return const_cast<node*>(at);
}

std::string node::path() const {
    if (!m_parent) return m_name;
    std::string parent_path = m_parent->path();
    // An unnamed root adds no leading slash: "" over "a" over "b" gives "a/b".
    return parent_path.empty() ? m_name : parent_path + "/" + m_name;
}

void node::touch_transform() { ++m_transform_revision; }

void node::set_local_position(const glm::vec3& p) {
    m_position = p;
    touch_transform();
}
void node::set_local_rotation(const glm::quat& q) {
    m_rotation = q;
    touch_transform();
}
void node::set_local_scale(const glm::vec3& s) {
    m_scale = s;
    touch_transform();
}
glm::vec3 node::local_euler_deg() const { return quat_to_euler_deg(m_rotation); }
void node::set_local_euler_deg(const glm::vec3& deg) { set_local_rotation(euler_deg_to_quat(deg)); }

glm::mat4 node::local_matrix() const {
    // Scale acts first, then rotation, then translation.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), m_position) * glm::mat4_cast(m_rotation);
    return glm::scale(m, m_scale);
}

glm::mat4 node::world_matrix() const {
    return m_parent ? m_parent->world_matrix() * local_matrix() : local_matrix();
}

glm::vec3 node::world_position() const {
    return m_parent ? glm::vec3(m_parent->world_matrix() * glm::vec4(m_position, 1.0f)) : m_position;
}

void node::set_world_position(const glm::vec3& p) {
    // Needs an invertible parent matrix, so no zero scale among the ancestors.
    set_local_position(m_parent ? glm::vec3(glm::inverse(m_parent->world_matrix()) * glm::vec4(p, 1.0f)) : p);
}

glm::quat node::world_rotation() const { return m_parent ? m_parent->world_rotation() * m_rotation : m_rotation; }

void node::set_world_rotation(const glm::quat& q) {
    set_local_rotation(m_parent ? glm::inverse(m_parent->world_rotation()) * q : q);
}

void node::attach(std::unique_ptr<component> c) {
    // Must come before set_enabled, which returns early without a node. Passing the component's
    // own flag back leaves it unchanged and only works out whether it should run now.
    c->m_node = this;
    component* raw = c.get();
    m_components.push_back(std::move(c));
    raw->set_enabled(raw->m_enabled);
}

void node::refresh_running() {
    const bool live = active_in_hierarchy();
    // Iterate by index: a lifecycle callback may add components or children.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        component* c = m_components[i].get();
        const bool should = live && c->m_enabled && !m_destroy_pending;
        if (should && !c->m_running) {
            // The flag is set before the callback, so a nested refresh from inside on_enable does
            // not enable the component twice.
            c->m_running = true;
            if (!c->m_started) m_world->queue_start(c);
            c->on_enable();
        } else if (!should && c->m_running) {
            c->m_running = false;
            c->on_disable();
        }
    }
    for (std::size_t i = 0; i < m_children.size(); ++i) m_children[i]->refresh_running();
}

}  // namespace lumetta
