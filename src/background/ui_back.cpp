#include "background/ui_back.h"

#include "background/ui_back_select.h"
#include "core/bone_angle.h"
#include "core/shell_binding.h"
#include "core/sys.h"
#include "lighting/careful_pos.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"

namespace lumetta {

void ui_back::remap(const reference_map& refs) {
    refs.fix(m_select);
    refs.fix(m_back);
    refs.fix(m_careful_pos);
}

void ui_back::init() {
    ++m_bind_count;
    node& panel = owner();
    bind_button(control_at<button>(panel, "Content/List/select"), [this] {
        if (m_select) m_select->owner().set_active(true);
    });
    position();
    if (m_back) {
        node* back = m_back;
        // The background root lives as long as the scene: its controls may read it directly.
        bind_live_slider(control_at<slider>(panel, "Content/List/scale/scale"), std::pair{0.0f, 2.0f},
                         [back] { return back->local_scale().x; }, [back](float v) { back->set_local_scale(glm::vec3(v)); });
    }
    // With no current backdrop the blur slider keeps its earlier binding.
    if (sys* hub = sys::_instance; hub && hub->m_back) {
        node* first = hub->m_back->child(0);
        mesh_renderer* r = first ? first->get<mesh_renderer>() : nullptr;
        if (material* m = r ? r->material_instance(0) : nullptr) {
            bind_live_slider(control_at<slider>(panel, "Content/List/blur/blur"), std::pair{0.0f, 6.0f},
                             [m] { return m->get_float("_BlurSize"); }, [m](float v) { m->set_float("_BlurSize", v); });
        }
    }
    bind_button(control_at<button>(panel, "Content/List/restart"), [this] { reset_angles(); });
    bind_button(control_at<button>(panel, "close"), [this] { owner().set_active(false); });
}

void ui_back::position() {
    node& panel = owner();
    bind_button(control_at<button>(panel, "Content/List/careful_pos"), [this] {
        if (!m_careful_pos) return;
        m_careful_pos->m_target = m_back;
        m_careful_pos->owner().set_active(true);
    });
    if (!m_back) return;
    node* back = m_back;
    struct axis {
        const char* path;
        float lo, hi;
        int index;
    };
    for (const axis& a : {axis{"Content/List/position/X", -2.0f, 2.0f, 0}, axis{"Content/List/position/Y", 0.0f, 4.0f, 1},
                          axis{"Content/List/position/Z", -4.0f, 0.0f, 2}}) {
        const int i = a.index;
        // The pad moves the root while this panel stays open under it: the sliders follow.
        auto read = [back, i] { return back->world_position()[i]; };
        bind_live_slider(control_at<slider>(panel, a.path), std::pair{a.lo, a.hi}, read, [back, i](float v) {
            glm::vec3 w = back->world_position();
            w[i] = v;
            back->set_world_position(w);
        });
    }
}

void ui_back::reset_angles() {
    // The background root is the current backdrop's parent; without a current backdrop it is
    // still this panel's root, so the reset works before any backdrop was chosen.
    sys* hub = sys::_instance;
    node* root = hub && hub->m_back ? hub->m_back->parent() : m_back;
    if (bone_angle* angle = root ? root->get<bone_angle>() : nullptr) angle->m_angle = glm::vec3(0.0f);
    // The angle section follows the override, so it shows the zeros at once.
}

}  // namespace lumetta
