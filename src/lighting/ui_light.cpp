#include "lighting/ui_light.h"

#include <functional>
#include <utility>

#include "core/bone_angle.h"
#include "character/ui_bone_angle.h"
#include "core/shell_binding.h"
#include "core/sys.h"
#include "lighting/careful_pos.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace lumetta {

namespace {

// Handlers hold the light's node id rather than the light: a node destroyed under the editor is
// then simply not found, where a pointer would dangle (or, reused, name another light).
light* light_on(const world& w, std::uint64_t node_id) {
    node* n = node_id ? w.find_node(node_id) : nullptr;
    // A light taken out of the set may live on, hidden, for the edit history: it is gone all the same.
    return n && !n->destroy_pending() && n->active_in_hierarchy() ? n->get<light>() : nullptr;
}


void show_node(node* n, bool on) {
    if (n) n->set_active(on);
}

// The light's place among the lights of its type under the same parent, from 1: what its row in
// the light list shows too.
int place_of(const light& l) {
    const node* parent = l.owner().parent();
    if (!parent) return 1;
    int place = 0;
    for (const auto& child : parent->children()) {
        const light* other = child->destroy_pending() ? nullptr : child->get<light>();
        if (other && other->type == l.type) ++place;
        if (other == &l) break;
    }
    return place;
}

}  // namespace

void ui_light::remap(const reference_map& refs) {
    refs.fix(m_color_picker);
    refs.fix(m_careful_pos);
    refs.fix(m_light);
}

light* ui_light::live_light() const {
    light* l = light_on(scene(), m_light_node);
    return l == m_light ? l : nullptr;
}

void ui_light::init(light* l) {
    m_light = l;
    m_light_node = 0;
    if (!l || l->owner().destroy_pending()) {
        m_light = nullptr;
        return;
    }
    node& panel = owner();
    node& light_node = l->owner();
    m_light_node = light_node.id();
    world& w = scene();
    const std::uint64_t id = m_light_node;
    // Every handler finds the light again by its node: one left over from this binding then writes
    // nowhere once the light is gone.
    auto with_light = [&w, id](std::function<void(light&)> fn) {
        return [&w, id, fn = std::move(fn)] {
            if (light* target = light_on(w, id)) fn(*target);
        };
    };
    auto with_value = [&w, id](std::function<void(light&, float)> fn) {
        return [&w, id, fn = std::move(fn)](float v) {
            if (light* target = light_on(w, id)) fn(*target, v);
        };
    };
    // What a control shows, read from the light every frame: a pad move, a load or another panel
    // may change it while the editor is open.
    auto reading = [&w, id](float (*fn)(const light&)) {
        return [&w, id, fn]() -> float {
            const light* target = light_on(w, id);
            return target ? fn(*target) : 0.0f;
        };
    };

    if (label* name = control_at<label>(panel, "Content/List/name")) {
        name->live_text = [&w, id, type = l->type] {
            const light* target = light_on(w, id);
            return sys::_instance ? sys::_instance->light_display_name(type, target ? place_of(*target) : 1) : "null";
        };
        name->text = name->live_text();
    }

    bind_live_slider(control_at<slider>(panel, "Content/List/intensity/intensity"), std::pair{0.0f, 10.0f},
                     reading([](const light& t) { return t.intensity; }),
                     with_value([](light& t, float v) { t.intensity = v; }));

    // The picker itself is claimed only when the swatch opens it (click), so showing this editor
    // never takes the picker from a panel that is using it.
    if (image* swatch = control_at<image>(panel, "Content/List/color/color")) {
        swatch->color = l->color;
        swatch->live_color = [&w, id, fallback = l->color] {
            const light* target = light_on(w, id);
            return target ? target->color : fallback;
        };
    }
    bind_button(control_at<button>(panel, "Content/List/color/color"), [this] { click("color"); });

    bind_live_toggle(
        control_at<toggle>(panel, "Content/List/shadow/shadow/Toggle"),
        [&w, id] {
            const light* t = light_on(w, id);
            return t && t->shadows != shadow_mode::none;
        },
        [&w, id](bool on) {
            if (light* t = light_on(w, id)) t->shadows = on ? shadow_mode::soft : shadow_mode::none;
        });
    bind_live_slider(control_at<slider>(panel, "Content/List/shadow/shadow intensity"), std::pair{0.0f, 1.0f},
                     reading([](const light& t) { return t.shadow_strength; }),
                     with_value([](light& t, float v) { t.shadow_strength = v; }));

    bind_position();
    bind_angle(light_node, l->type != light_type::point);

    show_node(part_at(panel, "Content/List/range"), l->type != light_type::directional);
    bind_live_slider(control_at<slider>(panel, "Content/List/range/range"), std::pair{0.0f, 20.0f},
                     reading([](const light& t) { return t.range_m; }),
                     with_value([](light& t, float v) { t.range_m = v; }));

    show_node(part_at(panel, "Content/List/in_out"), l->type == light_type::spot);
    bind_live_slider(control_at<slider>(panel, "Content/List/in_out/A"), std::pair{0.0f, 180.0f},
                     reading([](const light& t) { return t.spot_angle_deg; }),
                     with_value([](light& t, float v) { t.spot_angle_deg = v; }));
    bind_live_slider(control_at<slider>(panel, "Content/List/in_out/B"), std::pair{0.0f, 180.0f},
                     reading([](const light& t) { return t.inner_spot_angle_deg; }),
                     with_value([](light& t, float v) { t.inner_spot_angle_deg = v; }));

    bind_button(control_at<button>(panel, "Content/List/delect"), with_light([this](light& t) {
                    node& doomed = t.owner();
                    if (m_careful_pos && m_careful_pos->m_target == &doomed) m_careful_pos->owner().set_active(false);
                    if (sys* hub = sys::_instance) hub->remove_light(doomed);
                    else scene().destroy(&doomed);
                    owner().set_active(false);
                }));
    bind_button(control_at<button>(panel, "close"), [this] { owner().set_active(false); });

    panel.set_active(true);
}

void ui_light::bind_position() {
    node& panel = owner();
    bind_button(control_at<button>(panel, "Content/List/careful_pos"), [this] {
        // The pad checks its target before every move, so handing it a node that may later go is safe.
        light* l = live_light();
        if (!m_careful_pos || !l) return;
        m_careful_pos->m_target = &l->owner();
        m_careful_pos->owner().set_active(true);
    });
    world& w = scene();
    const std::uint64_t id = m_light_node;
    const char* paths[3] = {"Content/List/position/X", "Content/List/position/Y", "Content/List/position/Z"};
    for (int axis = 0; axis < 3; ++axis) {
        // The pad moves the light while the editor stays open under it: the sliders follow.
        auto read = [&w, id, axis] {
            const light* t = light_on(w, id);
            return t ? t->owner().world_position()[axis] : 0.0f;
        };
        bind_live_slider(control_at<slider>(panel, paths[axis]), std::pair{-5.0f, 5.0f}, read, [&w, id, axis](float v) {
            light* t = light_on(w, id);
            if (!t) return;
            glm::vec3 world_pos = t->owner().world_position();
            world_pos[axis] = v;
            t->owner().set_world_position(world_pos);
        });
    }
}

void ui_light::bind_angle(node& light_node, bool shown) {
    node* group = part_at(owner(), "Content/List/angle");
    if (!group) return;
    ui_bone_angle* section = group->get<ui_bone_angle>();
    bone_angle* angles = light_node.get<bone_angle>();
    if (!section || !angles) {
        scene().log().error("light editor: the angle group has no angle section, or light '" + light_node.name() +
                            "' no angle override");
        group->set_active(false);
        return;
    }
    section->m_angle = angles;
    group->set_active(shown);
    section->angle();
}

void ui_light::click(const std::string& value) {
    if (value != "color") return;
    light* l = live_light();
    if (!l || !m_color_picker) return;
    world& w = scene();
    const std::uint64_t id = m_light_node;
    color_picker* picker = m_color_picker;
    // Opening the picker claims both of its slots for this light, whoever held them before.
    picker->on_changed = [this, &w, id](const glm::vec4& c) {
        light* t = light_on(w, id);
        if (!t) return;
        t->color = c;
        // The editor stays in view behind the picker, so its swatch follows the colour as it changes.
        if (t == live_light())
            if (image* swatch = control_at<image>(owner(), "Content/List/color/color")) swatch->color = c;
    };
    picker->on_closed = [this] {
        // The editor may have been opened on another light meanwhile, or lost its light: its swatch
        // then shows the colour of whichever light it holds now.
        light* current = live_light();
        if (!current) return;
        if (image* swatch = control_at<image>(owner(), "Content/List/color/color")) swatch->color = current->color;
    };
    picker->set_color_silently(l->color);
    // The picker is a dialog over the editor: the page behind it stays the one it was opened from.
    picker->owner().set_active(true);
}

void ui_light::close_over_dead_light() {
    if (m_careful_pos && m_careful_pos->owner().active_self()) {
        // A pad still aimed at the vanished light would only sit there doing nothing.
        node* target = m_careful_pos->m_target;
        if (!scene().is_live(target) || target->destroy_pending()) m_careful_pos->owner().set_active(false);
    }
    m_light = nullptr;
    m_light_node = 0;
    owner().set_active(false);
}

void ui_light::update() {
    if (m_light_node && !live_light()) close_over_dead_light();
}

}  // namespace lumetta
