#include "studio/ui_player.h"

#include <functional>
#include <string>

#include "background/ui_back.h"
#include "character/girl_pose.h"
#include "character/joint_pick.h"
#include "character/ui_pose.h"
#include "core/shell_binding.h"
#include "lighting/careful_pos.h"
#include "lighting/ui_light.h"
#include "persistence/ui_save.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/ray_cast.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/joystick.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "core/sys.h"
#include "studio/edit_history.h"

namespace lumetta {

namespace {
void show(node* n) {
    if (n) n->set_active(true);
}
void hide(node* n) {
    if (n) n->set_active(false);
}
}  // namespace

void ui_player::start() {
    node& view = owner();
    if (!m_light && m_light_node) m_light = m_light_node->get<ui_light>();
    slider* height = control_at<slider>(view, "height/value");
    if (height && m_player_cam) {
        // The range is the scene's. The slider shows the camera's height as it is, whatever set it
        // (the camera panel, a load): the camera lives as long as the scene.
        node* cam_node = &m_player_cam->owner();
        bind_live_slider(height, std::nullopt, [cam_node] { return cam_node->local_position().y; }, [this](float y) {
            node& cam = m_player_cam->owner();
            glm::vec3 p = cam.local_position();
            p.y = y;
            cam.set_local_position(p);
        });
    }

    auto tool = [&](const char* path, std::function<void()> handler) {
        bind_button(control_at<button>(view, path), std::move(handler));
    };
    tool("tool/cam", [this] { hide_all(); autosave(); show(m_cam_node); });
    tool("tool/girl", [this] { hide_all(); autosave(); show(m_ui_girl_node); });
    tool("tool/light", [this] { hide_all(); autosave(); show(m_ui_add_light_node); });
    tool("tool/back", [this] { hide_all(); autosave(); show(m_ui_back ? &m_ui_back->owner() : nullptr); });
    tool("tool/photo", [this] { autosave(); show(m_hd_select_node); });
    tool("tool/save", [this] { autosave(); show(m_ui_save ? &m_ui_save->owner() : nullptr); });
    tool("tool/debug", [this] { show(m_ui_debug); });
    // Undo and redo never autosave: the store keeps what the person last saved or the last panel
    // opening wrote.
    tool("history/undo", [this] {
        if (m_history) m_history->undo();
    });
    tool("history/redo", [this] {
        if (m_history) m_history->redo();
    });
    if (m_history)
        m_history->m_on_restored = [this](const scene_state& before, const scene_state& after) {
            show_restored(before, after);
        };
    show_history_availability();
}

void ui_player::show_history_availability() {
    const bool can[2] = {m_history && m_history->undo_count() > 0, m_history && m_history->redo_count() > 0};
    const char* paths[2] = {"history/undo/icon", "history/redo/icon"};
    for (int i = 0; i < 2; ++i) {
        node* n = owner().find(paths[i]);
        if (image* icon = n ? n->get<image>() : nullptr) icon->icon_color.a = can[i] ? 1.0f : 0.35f;
    }
}

void ui_player::show_restored(const scene_state& before, const scene_state& after) {
    // The controls read their values live; what is left is what the values alone don't say.
    careful_pos* pad = m_light ? m_light->m_careful_pos : nullptr;
    // A pad aimed at a light that left the set would move nothing anyone sees.
    if (pad && pad->owner().active_self() && pad->m_target && !pad->m_target->active_in_hierarchy())
        pad->owner().set_active(false);
    if (!m_light) return;
    if (m_light->live_light() && m_light->owner().active_self()) return;  // still on its light
    // One light back that was not there before: the deletion undone (or the addition redone) shows
    // the light in its editor, as the gesture that removed it had it.
    const light_state* returned = nullptr;
    int count = 0;
    for (const light_state& l : after.lights) {
        bool was_there = false;
        for (const light_state& b : before.lights) was_there = was_there || b.node_id == l.node_id;
        if (!was_there) {
            returned = &l;
            ++count;
        }
    }
    if (count != 1) return;
    node* n = scene().find_node(returned->node_id);
    light* l = n ? n->get_in_children<light>(true) : nullptr;
    if (!l) return;
    hide_all();
    m_light->init(l);
}

void ui_player::update() {
    const glm::vec2 stick = m_joy ? m_joy->direction() : glm::vec2(0.0f);
    glm::vec3 m(stick.x, 0.0f, stick.y);
    if (const engine* services = scene().services()) {
        // Tested in this order, so the last held one wins.
        const input_state& in = services->input;
        if (in.key('W')) m = {0, 0, 1};
        if (in.key('S')) m = {0, 0, -1};
        if (in.key('A')) m = {-1, 0, 0};
        if (in.key('D')) m = {1, 0, 0};
    }
    if (!m_player_cam || !m_characterController) return;
    // The camera's rotation inside its rig, applied to the negated direction: the rig stands turned
    // half round, looking towards -z, so this walks along the view (W towards what the camera sees).
    const glm::vec3 v = m_player_cam->owner().local_rotation() * -m * m_move_speed;
    m_characterController->simple_move(v);
}

void ui_player::late_update() { show_history_availability(); }

void ui_player::hide_all() {
    hide(m_light_node);
    if (m_light) hide(&m_light->owner());
    hide(m_cam_node);
    hide(m_ui_girl_node);
    hide(m_ui_add_light_node);
}

void ui_player::on_tap(const pointer_event& e) {
    if (!m_player_cam) return;
    const engine* services = scene().services();
    const glm::ivec2 resolution = services ? services->screen.resolution() : glm::ivec2(1067, 600);
    const ray r = m_player_cam->screen_point_to_ray(e.position, resolution);
    const auto hit = physics::ray_cast(scene(), r);
    // In pose mode a tap picks a joint, unless a light lies nearer along the same ray.
    if (ui_pose* pose = scene().root().get_in_children<ui_pose>(true); pose && pose->m_on) {
        if (const girl_pose* figure = pose->current_pose()) {
            const auto joint = pick_joint(*figure, r.origin, r.direction);
            const bool light_nearer = hit && hit->node->tag() == light_tag && (!joint || hit->distance < joint->distance);
            if (joint && !light_nearer) {
                pose->select(joint->joint);
                return;
            }
        }
    }
    if (!hit || hit->node->tag() != light_tag) return;
    hide_all();
    // The light sits on the collider's node or the nearest ancestor that has one; without one the
    // light editor has nothing to bind and stays shut.
    m_picked_light = hit->node->get_in_parents<light>();
    if (m_light) m_light->init(m_picked_light);
    else if (m_picked_light) show(m_light_node);
}

void ui_player::autosave() {
    if (m_ui_save) m_ui_save->save_temp();
}

void ui_player::remap(const reference_map& refs) {
    refs.fix(m_player_cam);
    refs.fix(m_characterController);
    refs.fix(m_joy);
    refs.fix(m_light);
    refs.fix(m_light_node);
    refs.fix(m_cam_node);
    refs.fix(m_ui_girl_node);
    refs.fix(m_ui_add_light_node);
    refs.fix(m_ui_save);
    refs.fix(m_ui_back);
    refs.fix(m_hd_select_node);
    refs.fix(m_ui_debug);
    refs.fix(m_history);
    refs.fix(m_picked_light);
}

}  // namespace lumetta
