/*
 * Dresses a character by copying an outfit part below it and pointing the part's skinned meshes at
 * the character's own joints. attach_part() makes the copy, finds the matching joints by name,
 * prunes the joint copies that became idle, and records the root in m_parts under a new handle.
 * The other methods look that record up and check that the root is still live before using it,
 * because a part can also be destroyed without detach_part().
 */
#include "platform/cloth/cloth_avatar.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {

// A node counts as below itself, so the root of a part is inside the part too.
bool below(const node& n, const node& top) {
    for (const node* at = &n; at; at = at->parent())
        if (at == &top) return true;
    return false;
}

// A joint copy that nothing needs any more: bound away, holding no component, and so are all below it.
bool unused(const node& n, const std::unordered_set<const node*>& bound_away) {
    // One descendant that is still needed keeps its whole chain: if a buckle with a mesh hangs
    // under a copied knee, both knee and hip copies stay, as destroying either would take the
    // buckle along.
    if (!bound_away.count(&n) || !n.components().empty()) return false;
    for (const auto& c : n.children())
        if (!unused(*c, bound_away)) return false;
    return true;
}

void remove_unused(world& w, node& n, const std::unordered_set<const node*>& bound_away) {
    // Destroys the topmost idle joint and otherwise looks further down. The node passed in is not
    // tested, so the root of the part always stays.
    for (const auto& c : n.children()) {
        if (unused(*c, bound_away)) w.destroy(c.get());
        else remove_unused(w, *c, bound_away);
    }
}

node* find_by_name(node& n, const std::string& name, const std::function<bool(const node&)>& skip) {
    for (const auto& c : n.children()) {
        // A skipped node is left out with everything below it. Otherwise the search goes depth
        // first, and a child is compared before its own descendants.
        if (skip(*c)) continue;
        if (c->name() == name) return c.get();
        if (node* found = find_by_name(*c, name, skip)) return found;
    }
    return nullptr;
}

}  // namespace

bool cloth_avatar::inside_part(const node& n) const {
    const world& w = scene();
    for (const dressed& d : m_parts)
        if (w.is_live(d.root) && below(n, *d.root)) return true;
    return false;
}

node* cloth_avatar::skeleton_joint(const std::string& name, const node& dressing) const {
    // Neither the parts already dressed nor the one being dressed may answer for the character.
    auto skip = [&](const node& n) { return below(n, dressing) || inside_part(n); };
    // The joints the character's own skins use come first: a mesh node or a helper may share a name.
    std::vector<skinned_mesh*> skins;
    owner().get_all_in_children<skinned_mesh>(skins, true);
    const world& w = scene();
    for (skinned_mesh* s : skins) {
        // Parts hang below the character, so their skins are in this list as well and have to be
        // passed over.
        if (skip(s->owner())) continue;
        for (node* j : s->joints)
            if (w.is_live(j) && j->name() == name && !skip(*j)) return j;
    }
    // The fallback for a joint that no skin of the character uses; it may return any node of that
    // name outside the parts.
    return find_by_name(owner(), name, skip);
}

int cloth_avatar::attach_part(const node& part_template, const created_fn& on_created) {
    world& w = scene();
    node* part = w.instantiate(part_template, &owner());

    std::vector<skinned_mesh*> garment;
    part->get_all_in_children<skinned_mesh>(garment, true);
    std::unordered_map<std::string, node*> joint_of;
    std::unordered_set<const node*> bound_away;
    std::set<std::string> missing;
    for (skinned_mesh* s : garment) {
        for (node*& j : s->joints) {
            // Only joints inside the copy are rebound.
            if (!j || !below(*j, *part)) continue;  // already bound outside the part
            // One search for each name, even when several meshes share the joint. A failed search
            // is remembered as null.
            auto [it, fresh] = joint_of.try_emplace(j->name(), nullptr);
            if (fresh) {
                it->second = skeleton_joint(j->name(), *part);
            }
            if (!it->second) {
                missing.insert(j->name());
                continue;
            }
            // The old joint must be noted before its slot is overwritten, since j refers to the
            // entry in the mesh's own list. A missing joint is never noted, so pruning spares it
            // and its parents.
            bound_away.insert(j);
            j = it->second;
        }
    }
    for (const std::string& name : missing)
        w.log().error("avatar '" + owner().path() + "': outfit part '" + part->name() + "' has joint '" + name +
                      "', which the character lacks; the part keeps its own");
    remove_unused(w, *part, bound_away);

    const int handle = m_next_handle++;
    // Recorded before the callback runs, so the callback can already find the part by its handle.
    m_parts.push_back({handle, part});
    if (on_created) on_created(*part);
    return handle;
}

bool cloth_avatar::detach_part(int handle) {
    for (auto it = m_parts.begin(); it != m_parts.end(); ++it) {
        if (it->handle != handle) continue;
        const bool live = scene().is_live(it->root);
        if (live) scene().destroy(it->root);
        // The record goes even if the part was destroyed earlier, so a second call with the same
        // handle returns false.
        m_parts.erase(it);
        return live;
    }
    return false;
}

node* cloth_avatar::part(int handle) const {
    for (const dressed& d : m_parts)
        if (d.handle == handle) return scene().is_live(d.root) ? d.root : nullptr;
    return nullptr;
}

std::vector<int> cloth_avatar::parts() const {
    std::vector<int> out;
    // A root can still be live while its destruction is pending; such a part no longer counts as
    // dressed.
    for (const dressed& d : m_parts)
        if (scene().is_live(d.root) && !d.root->destroy_pending()) out.push_back(d.handle);
    return out;
}

void cloth_avatar::remap(const reference_map& refs) {
    // The roots are plain pointers, so each one has to be passed through the map.
    for (dressed& d : m_parts) refs.fix(d.root);
}

}  // namespace lumetta
