#include "persistence/scene_record_walk.h"

#include <optional>

#include "core/bone_angle.h"
#include "character/girl.h"
#include "core/sys.h"
#include "core/text_forms.h"
#include "core/ui_cam_rot.h"
#include "persistence/ui_save.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {

// Reads typed fields at absolute indices, remembering the first failure.
class field_reader {
public:
    field_reader(const std::vector<std::string>& fields, std::string& error) : m_fields(fields), m_error(error) {}

    bool has(std::size_t last, const char* section, std::size_t start) {
        if (last < m_fields.size()) return true;
        return fail(start, std::string("the record ends inside a ") + section + " section (it needs field " +
                               std::to_string(last) + ")");
    }
    std::optional<float> number(std::size_t i, const char* what) {
        auto v = parse_float(m_fields[i]);
        if (!v) fail(i, std::string(what) + " as float text, found '" + m_fields[i] + "'");
        return v;
    }
    std::optional<int> integer(std::size_t i, const char* what) {
        auto v = parse_int(m_fields[i]);
        if (!v) fail(i, std::string(what) + " as integer text, found '" + m_fields[i] + "'");
        return v;
    }
    std::optional<bool> boolean(std::size_t i, const char* what) {
        auto v = parse_bool(m_fields[i]);
        if (!v) fail(i, std::string(what) + " as True or False, found '" + m_fields[i] + "'");
        return v;
    }
    std::optional<glm::vec4> color(std::size_t i, const char* what) {
        auto v = parse_color(m_fields[i]);
        if (!v) fail(i, std::string(what) + " as colour text r,g,b,a, found '" + m_fields[i] + "'");
        return v;
    }
    std::optional<glm::vec3> vector(std::size_t i, const char* what) {
        auto v = parse_vec3(m_fields[i]);
        if (!v) fail(i, std::string(what) + " as vector text (x, y, z), found '" + m_fields[i] + "'");
        return v;
    }
    bool fail(std::size_t i, const std::string& text) {
        if (m_error.empty()) m_error = "field " + std::to_string(i) + ": expected " + text;
        return false;
    }
    bool ok() const { return m_error.empty(); }
    const std::string& text(std::size_t i) const { return m_fields[i]; }

private:
    const std::vector<std::string>& m_fields;
    std::string& m_error;
};

girl* model_named(sys& hub, const std::string& name, girl* current) {
    for (girl* g : hub.m_girls)
        if (g && g->owner().name() == name) return g;
    return current;  // a name that matches nothing keeps the current model
}

bool model_is_complete(girl* g) {
    return g && g->body() && g->m_head && g->m_eyes.size() >= 2 && g->m_eyes[0] && g->m_eyes[1];
}

}  // namespace

bool walk_scene_record(const std::vector<std::string>& fields, sys& hub, ui_save& panel, bool apply,
                       std::string& error) {
    field_reader r(fields, error);
    int version = 102;
    girl* current = hub.m_girl;  // followed through "model" fields while checking
    std::size_t i = 0;
    const std::size_t n = fields.size();
    while (i < n && r.ok()) {
        const std::string& f = fields[i];
        if (f == "light") {
            if (!r.has(i + 10, "light", i)) break;
            auto type = r.integer(i + 1, "a light type");
            if (type && (*type < 0 || *type > 2)) r.fail(i + 1, "a light type 0, 1 or 2, found " + fields[i + 1]);
            auto intensity = r.number(i + 2, "the light intensity");
            auto col = r.color(i + 3, "the light colour");
            auto shadows = r.integer(i + 4, "a shadow mode");
            if (shadows && (*shadows < 0 || *shadows > 2)) r.fail(i + 4, "a shadow mode 0, 1 or 2, found " + fields[i + 4]);
            auto strength = r.number(i + 5, "the shadow strength");
            auto range = r.number(i + 6, "the light range");
            auto spot = r.number(i + 7, "the spot angle");
            auto inner = r.number(i + 8, "the inner spot angle");
            auto pos = r.vector(i + 9, "the light position");
            auto ang = r.vector(i + 10, "the light angles");
            if (!r.ok()) break;
            if (!apply) {
                static constexpr int template_for_type[] = {1, 2, 0};
                const int t = template_for_type[*type];
                node* tmpl = static_cast<std::size_t>(t) < hub.m_t_lights.size() ? hub.m_t_lights[t] : nullptr;
                if (!tmpl || !tmpl->get_in_children<light>(true) || !tmpl->get<bone_angle>()) {
                    r.fail(i + 1, "a light type whose template carries a light and an angle override");
                    break;
                }
            } else {
                light* l = hub.add_light_by_type_number(*type);
                if (!l) {
                    r.fail(i + 1, "a light type the hub can create");
                    break;
                }
                l->intensity = *intensity;
                l->color = *col;
                l->shadows = static_cast<shadow_mode>(*shadows);
                l->shadow_strength = *strength;
                l->range_m = *range;
                l->spot_angle_deg = *spot;
                l->inner_spot_angle_deg = *inner;
                node& ln = l->owner();
                // The light may sit below the cloned node; position and angles go on the clone.
                node* top = &ln;
                while (top->parent() && top->parent() != hub.m_light_root) top = top->parent();
                top->set_local_position(*pos);
                if (auto* ba = top->get<bone_angle>()) ba->m_angle = *ang;
            }
            i += 10;
        } else if (f == "model") {
            if (!r.has(i + 1, "model", i)) break;
            if (apply) hub.set_model(fields[i + 1]);
            current = model_named(hub, fields[i + 1], current);
            i += 2;  // the name is consumed, so a model named like a keyword can't start a section
        } else if (f == "girl") {
            if (!r.has(i + 9, "girl", i)) break;
            auto body_on = r.boolean(i + 1, "the body override flag");
            auto body = r.vector(i + 2, "the body angles");
            auto head_on = r.boolean(i + 3, "the head override flag");
            auto head = r.vector(i + 4, "the head angles");
            auto reye_on = r.boolean(i + 5, "the right eye override flag");
            auto reye = r.vector(i + 6, "the right eye angles");
            auto leye_on = r.boolean(i + 7, "the left eye override flag");
            auto leye = r.vector(i + 8, "the left eye angles");
            if (!r.ok()) break;
            if (!model_is_complete(current)) {
                r.fail(i, "a current model with body, head and two eye overrides");
                break;
            }
            if (apply) {
                girl* g = hub.m_girl;
                g->body()->set_enabled(*body_on);
                g->body()->m_angle = *body;
                g->m_head->set_enabled(*head_on);
                g->m_head->m_angle = *head;
                g->m_eyes[0]->set_enabled(*reye_on);
                g->m_eyes[0]->m_angle = *reye;
                g->m_eyes[1]->set_enabled(*leye_on);
                g->m_eyes[1]->m_angle = *leye;
                g->poser(fields[i + 9]);
            }
            i += 10;  // the pose name is consumed too
        } else if (f == "cam") {
            if (!r.has(i + 22, "cam", i)) break;
            auto height = r.number(i + 1, "the camera height");
            auto fov = r.number(i + 2, "the field of view");
            auto ambient = r.color(i + 3, "the ambient colour");
            auto adj_on = r.boolean(i + 4, "the colour adjustments flag");
            auto exposure = r.number(i + 5, "the post exposure");
            auto contrast = r.number(i + 6, "the contrast");
            auto saturation = r.number(i + 7, "the saturation");
            auto bloom_on = r.boolean(i + 8, "the bloom flag");
            auto threshold = r.number(i + 9, "the bloom threshold");
            auto bloom_intensity = r.number(i + 10, "the bloom intensity");
            auto scatter = r.number(i + 11, "the bloom scatter");
            auto tint = r.color(i + 12, "the bloom tint");
            auto dof_on = r.boolean(i + 13, "the depth of field flag");
            auto focus = r.number(i + 14, "the focus distance");
            auto focal = r.number(i + 15, "the focal length");
            auto aperture = r.number(i + 16, "the aperture");
            auto wb_on = r.boolean(i + 17, "the white balance flag");
            auto temperature = r.number(i + 18, "the temperature");
            auto wb_tint = r.number(i + 19, "the white balance tint");
            auto vig_on = r.boolean(i + 20, "the vignette flag");
            auto vig_intensity = r.number(i + 21, "the vignette intensity");
            auto vig_smooth = r.number(i + 22, "the vignette smoothness");
            if (!r.ok()) break;
            post_profile* profile = hub.m_volume ? &hub.m_volume->profile : nullptr;
            if (!hub.m_player_cam || !profile || !profile->color || !profile->bloom || !profile->depth ||
                !profile->white || !profile->vignette) {
                r.fail(i, "a camera and a profile with all five effects for the cam section");
                break;
            }
            if (apply) {
                node& cam = hub.m_player_cam->owner();
                glm::vec3 p = cam.local_position();
                p.y = *height;
                cam.set_local_position(p);
                hub.m_player_cam->fov_deg = *fov;
                hub.scene().ambient_color = *ambient;
                profile->color->active = *adj_on;
                profile->color->set_post_exposure(*exposure);
                profile->color->set_contrast(*contrast);
                profile->color->set_saturation(*saturation);
                profile->bloom->active = *bloom_on;
                profile->bloom->set_threshold(*threshold);
                profile->bloom->set_intensity(*bloom_intensity);
                profile->bloom->set_scatter(*scatter);
                profile->bloom->set_tint(*tint);
                profile->depth->active = *dof_on;
                profile->depth->set_focus_distance(*focus);
                profile->depth->set_focal_length(*focal);
                profile->depth->set_aperture(*aperture);
                profile->white->active = *wb_on;
                profile->white->set_temperature(*temperature);
                profile->white->set_tint(*wb_tint);
                profile->vignette->active = *vig_on;
                profile->vignette->set_intensity(*vig_intensity);
                profile->vignette->set_smoothness(*vig_smooth);
            }
            i += 23;
        } else if (f == "back") {
            const bool with_blur = version == 102;
            if (!r.has(i + (with_blur ? 5 : 4), "back", i)) break;
            auto pos = r.vector(i + 2, "the background position");
            auto ang = r.vector(i + 3, "the background angles");
            auto scale = r.vector(i + 4, "the background scale");
            std::optional<float> blur;
            if (with_blur) blur = r.number(i + 5, "the backdrop blur");
            if (!r.ok()) break;
            if (!panel.m_back || !panel.m_back->get<bone_angle>()) {
                r.fail(i, "a background root with an angle override for the back section");
                break;
            }
            if (apply) {
                hub.show_back(fields[i + 1]);
                panel.m_back->set_local_position(*pos);
                panel.m_back->get<bone_angle>()->m_angle = *ang;
                panel.m_back->set_local_scale(*scale);
                if (with_blur) {
                    hub.scene().log().info("blur " + fields[i + 5]);
                    hub.blur_back(*blur);
                }
            }
            i += with_blur ? 5 : 4;
        } else if (f == "face") {
            if (!r.has(i + 2, "face", i)) break;
            auto index = r.integer(i + 1, "a blend-shape index");
            auto weight = r.number(i + 2, "a blend-shape weight");
            if (!r.ok()) break;
            if (apply && hub.m_girl) hub.m_girl->set_blend(*index, *weight);
            i += 3;
        } else if (f == "pre_player") {
            if (!r.has(i + 4, "pre_player", i)) break;
            auto rig = r.vector(i + 1, "the camera rig position");
            auto angles = r.vector(i + 2, "the camera angles");
            auto fov = r.number(i + 3, "the field of view");
            auto local = r.vector(i + 4, "the camera position in the rig");
            if (!r.ok()) break;
            bone_angle* cam_angle = hub.m_player_cam ? hub.m_player_cam->owner().get<bone_angle>() : nullptr;
            if (!cam_angle || !hub.m_player_cam->owner().parent()) {
                r.fail(i, "a player camera with an angle override inside a rig for the pre_player section");
                break;
            }
            if (apply) {
                node& cam = hub.m_player_cam->owner();
                cam.parent()->set_world_position(*rig);
                cam_angle->m_angle = *angles;
                if (panel.m_ui_cam_rot) {
                    panel.m_ui_cam_rot->m_old_cam_angle = *angles;
                    panel.m_ui_cam_rot->m_cam_angle = *angles;
                }
                hub.m_player_cam->fov_deg = *fov;
                cam.set_local_position(*local);
            }
            i += 4;
        } else if (f == "ver") {
            if (!r.has(i + 1, "ver", i)) break;
            auto v = r.integer(i + 1, "a record version");
            if (!r.ok()) break;
            version = *v;
            i += 1;
        } else {
            i += 1;
        }
    }
    return r.ok();
}

}  // namespace lumetta
