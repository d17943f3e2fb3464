/*
 * Reads a model's pose names from its XML at start, and drives its animator and blend shapes on
 * request. A pose is played by firing the animator trigger of the same name. Blend shape calls
 * take their valid indices from the first mesh and write to every set mesh, so one index moves
 * them all together.
 */
#include "character/girl.h"

#include "core/bone_angle.h"
#include "platform/engine_log.h"
#include "platform/model/animator.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/xml_reader.h"

namespace lumetta {

void girl::remap(const reference_map& refs) {
    for (auto*& m : m_meshs) refs.fix(m);
    refs.fix(m_head);
    for (auto*& e : m_eyes) refs.fix(e);
}

void girl::load_xml() {
    engine_log& log = scene().log();
    const std::string where = "pose data of model '" + owner().name() + "'";
    xml_document doc;
    std::string error;
    if (!doc.parse(m_xml_data, error)) {
        log.error(where + " does not parse: " + error);
        return;
    }
    const auto root = doc.root();
    if (!root || root.name() != "girl") {
        log.error(where + ": the root element is not named girl");
        return;
    }
    // Counts entries of every type from zero, so the number in an error is the position in the
    // document.
    int index = 0;
    for (const auto& entry : root.children()) {
        const auto type = entry.attribute("type");
        if (!type) {
            log.error(where + ": entry " + std::to_string(index) + " has no type");
            return;
        }
        if (*type == "poser" || *type == "face") {
            const auto value = entry.attribute("value");
            if (!value) {
                log.error(where + ": entry " + std::to_string(index) + " of type " + *type + " has no value");
                return;
            }
            // Poses and faces share this list in document order; names read before a faulty entry
            // stay in it.
            m_posers.push_back(*value);
        }
        ++index;
    }
}

void girl::poser(const std::string& name) {
    scene().log().info("pose " + name);
    if (auto* anim = owner().get<animator>()) anim->set_trigger(name);
    m_poser = name;
}

int girl::blend_count() const {
    // Zero without a reference mesh, which makes get_blend() return before it would dereference
    // that mesh.
    return m_meshs.empty() || !m_meshs[0] ? 0 : m_meshs[0]->blend_shape_count();
}

void girl::restart_blend() {
    for (int id = 0; id < blend_count(); ++id) set_blend(id, 0.0f);
}

void girl::set_blend(int id, float value) {
    if (id < 0 || id >= blend_count()) return;
    for (skinned_mesh* m : m_meshs)
        if (m) m->set_weight(id, value);
}

float girl::get_blend(int id) const {
    if (id < 0 || id >= blend_count()) return 0.0f;
    return m_meshs[0]->weight(id);
}

bone_angle* girl::body() const { return owner().get<bone_angle>(); }

}  // namespace lumetta
