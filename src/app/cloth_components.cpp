// Scene-description kinds of the cloth package and of the studio components that dress the
// characters with it.
#include "app/component_registry.h"
#include "character/NewBehaviourScript.h"
#include "character/add_cloth_collide.h"
#include "platform/cloth/cloth_avatar.h"
#include "platform/cloth/cloth_collider.h"
#include "platform/cloth/mesh_cloth.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {

// Outfit parts are templates, and a list may leave an entry unset: null, or "@templates/NAME".
void template_refs(fields& f, const char* key, std::vector<node*>& out) {
    // An absent key leaves `out` as it was; a list that is present replaces the contents, even
    // when it is empty.
    const nlohmann::json* list = f.raw(key);
    if (!list) return;
    if (!list->is_array()) return f.error(std::string(key) + " must be a list of template references or nulls");
    out.clear();
    const std::string prefix = "@templates/";
    for (const auto& e : *list) {
        if (e.is_null()) {
            // The null is stored, not skipped, so the parts after it keep their positions in the
            // list.
            out.push_back(nullptr);
            continue;
        }
        // An entry that isn't a string becomes an empty text, which fails the prefix test below
        // and is reported there with its own JSON.
        const std::string ref = e.is_string() ? e.get<std::string>() : std::string();
        // rfind with position 0 can match only at the start, so this tests for a leading prefix.
        if (ref.rfind(prefix, 0) != 0) {
            f.error(std::string(key) + ": '" + e.dump() + "' is neither null nor a reference below @templates/");
            continue;
        }
        // Looked up without the prefix: "@templates/dress" searches the template root for "dress".
        node* n = f.scene().template_root().find(ref.substr(prefix.size()));
        if (!n) f.error(std::string(key) + ": reference '" + ref + "' points at no template");
        else out.push_back(n);
    }
}

}  // namespace

void register_cloth_components(component_registry& r) {
    r.add<cloth_avatar>("cloth_avatar", [](cloth_avatar&, fields&) {});
    r.add<mesh_cloth>("mesh_cloth", [](mesh_cloth& c, fields& f) {
        // A reference, so the values below land in the component's own settings; a key left out
        // keeps its default there.
        cloth_settings& s = c.settings;
        f.value("gravity_m_s2", s.gravity_m_s2);
        f.value("iterations", s.iterations);
        f.value("step_s", s.step_s);
        f.value("max_steps", s.max_steps);
        f.value("damping", s.damping);
        f.value("stretch_stiffness", s.stretch_stiffness);
        f.value("bend_stiffness", s.bend_stiffness);
        f.value("follow_stiffness", s.follow_stiffness);
        f.value("max_distance_m", s.max_distance_m);
        f.value("tether_slack", s.tether_slack);
        f.value("collision_margin_m", s.collision_margin_m);
        f.value("floor_y_m", s.floor_y_m);
        f.value("friction", s.friction);
        f.value("max_speed_m_s", s.max_speed_m_s);
        f.value("world_motion", s.world_motion);
        f.value("pin_band_m", c.pin_band_m);
        f.value("teleport_m", c.teleport_m);
    });
    r.add<sphere_cloth_collider>("sphere_cloth_collider", [](sphere_cloth_collider& c, fields& f) {
        f.value("center", c.center);
        f.value("radius_m", c.radius_m);
    });
    r.add<capsule_cloth_collider>("capsule_cloth_collider", [](capsule_cloth_collider& c, fields& f) {
        f.value("start", c.start);
        f.value("end", c.end);
        // -1 stands for "not given", since f.value() leaves the variable alone when the key is
        // absent. Zero is a valid radius and is applied.
        float radius_m = -1.0f;
        f.value("radius_m", radius_m);
        if (radius_m >= 0.0f) c.start_radius_m = c.end_radius_m = radius_m;
        // Read after the common radius so that an end can override it: radius_m 0.05 with
        // end_radius_m 0.03 gives 0.05 at the start and 0.03 at the end.
        f.value("start_radius_m", c.start_radius_m);
        f.value("end_radius_m", c.end_radius_m);
    });

    r.add<NewBehaviourScript>("NewBehaviourScript", [](NewBehaviourScript& b, fields& f) {
        f.component_ref("m_avatar", b.m_avatar);
        // Goes through template_refs() because the list may hold nulls and its names are looked up
        // below the template root.
        template_refs(f, "m_parts", b.m_parts);
    });
    r.add<add_cloth_collide>("add_cloth_collide", [](add_cloth_collide& a, fields& f) {
        f.component_ref("m_cloth", a.m_cloth);
        f.node_refs("m_objects", a.m_objects);
    });
}

}  // namespace lumetta
