#include "character/pose_thumbnails.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/pose_markers.h"
#include "core/sys.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/cloth/mesh_cloth.h"
#include "platform/mesh.h"
#include "platform/model/animator.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"
#include "platform/ui/rect.h"

namespace lumetta {

namespace {

constexpr float picture_units = 44.0f;
// The share of the view's half-width left free round the figure, on the side it fills.
constexpr float framing_margin = 0.06f;
const glm::vec4 waiting_color{1.0f, 1.0f, 1.0f, 0.06f};

// Everything a pose can move in a figure, to put back bit for bit after a picture.
class figure_snapshot {
public:
    explicit figure_snapshot(node& root) { take(root); }
    // Writes back local values, which do not depend on a parent's transform, so the order of the
    // nodes does not matter. The nodes and meshes are held by raw pointer and must still exist
    // here.
    void restore() const {
        for (const auto& n : m_nodes) {
            n.target->set_local_position(n.position);
            n.target->set_local_rotation(n.rotation);
            n.target->set_local_scale(n.scale);
        }
        for (const auto& [mesh, weights] : m_weights)
            for (std::size_t i = 0; i < weights.size(); ++i) mesh->set_weight(static_cast<int>(i), weights[i]);
    }

private:
    struct held {
        node* target;
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    void take(node& n) {
        m_nodes.push_back({&n, n.local_position(), n.local_rotation(), n.local_scale()});
        // The weights are stored by value, so posing the mesh afterwards cannot change what
        // restore writes back.
        if (auto* mesh = n.get<skinned_mesh>()) m_weights.emplace_back(mesh, mesh->weights());
        for (const auto& child : n.children()) take(*child);
    }
    std::vector<held> m_nodes;
    std::vector<std::pair<skinned_mesh*, std::vector<float>>> m_weights;
};

// A simulated garment hangs as it did in the live pose; for a picture it takes the shape its skin
// gives it in the picture's pose (the skirt's rest shape on the posed hips), as it settles there.
// Switched while the object lives, back as they were when it goes.
class garments_on_skin {
public:
    explicit garments_on_skin(node& root) {
        std::vector<mesh_cloth*> cloths;
        root.get_all_in_children(cloths);
        std::erase_if(cloths, [](mesh_cloth* c) { return !c->running() || !c->simulating() || !c->output(); });
        for (mesh_cloth* c : cloths) {
            m_switched.emplace_back(c->output(), c->output()->enabled());
            c->output()->set_enabled(false);
            if (auto* skin = c->owner().get<skinned_mesh>()) {
                m_switched.emplace_back(skin, skin->enabled());
                skin->set_enabled(true);
            }
        }
    }
    ~garments_on_skin() {
        for (auto it = m_switched.rbegin(); it != m_switched.rend(); ++it) it->first->set_enabled(it->second);
    }
    garments_on_skin(const garments_on_skin&) = delete;
    garments_on_skin& operator=(const garments_on_skin&) = delete;

private:
    std::vector<std::pair<component*, bool>> m_switched;
};

// Moves the picture camera, keeping its level view, so that the posed figure (`corners`, round
// it in the world) fills the square with a margin: the nearest place from which every corner lies
// inside the view narrowed by the margin, the figure centred between the view's sides. A lying or
// sitting figure is framed as closely as a standing one.
void fit_on_figure(camera& cam, const std::vector<glm::vec3>& corners) {
    if (corners.empty()) return;
    node& eye = cam.owner();
    const glm::vec3 view = glm::normalize(eye.forward());
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 side = glm::normalize(glm::cross(up, view));
    const float slope = std::tan(glm::radians(cam.fov_deg) * 0.5f) * (1.0f - framing_margin);
    // In the camera's axes (across a, up b, away c) a corner is inside the view from (a0, b0, c0)
    // when |a - a0| <= slope * (c - c0), and so on for b. With
    // reach = max(a - slope c) and floor = min(a + slope c), a0 = (reach + floor) / 2 is the centre
    // and -c0 >= (reach - floor) / (2 slope) the distance; the same for b.
    constexpr float huge = std::numeric_limits<float>::max();
    glm::vec2 reach(-huge), floor(huge);
    float nearest = huge;
    for (const glm::vec3& p : corners) {
        const glm::vec2 across(glm::dot(p, side), glm::dot(p, up));
        const float away = glm::dot(p, view);
        reach = glm::max(reach, across - slope * away);
        floor = glm::min(floor, across + slope * away);
        nearest = std::min(nearest, away);
    }
    const glm::vec2 middle = (reach + floor) * 0.5f;
    const glm::vec2 spans = (reach - floor) / (2.0f * slope);
    // Never so close that a corner comes before the near plane.
    const float depth = std::min(-std::max(spans.x, spans.y), nearest - cam.near_m - 0.05f);
    eye.set_world_position(side * middle.x + up * middle.y + view * depth);
}

}  // namespace

void pose_thumbnails::add_shipped_row(node& row, const std::string& clip) {
    row_entry e;
    e.key = "clip:" + clip;
    e.clip = clip;
    add_row(row, std::move(e));
}

void pose_thumbnails::add_user_row(node& row, const std::string& name, const pose_state& pose, const std::string& stored_text) {
    row_entry e;
    // The "mine:" prefix keeps a user pose named like a clip from sharing that clip's picture. A
    // pose "sit" with stored text T gets "mine:sit|T"; messages and picture names cut the key at
    // the bar and show "mine:sit".
    e.key = "mine:" + name + "|" + stored_text;
    e.user = pose;
    add_row(row, std::move(e));
}

void pose_thumbnails::add_row(node& row, row_entry entry) {
    // The name moves over to make room for the picture at the row's left end.
    if (node* text = row.child(0))
        if (rect* r = text->get<rect>()) r->offset_min.x += picture_units + 6.0f;
    node* picture = row.create_child("thumbnail");
    auto& r = picture->add_component<rect>();
    r.pivot = glm::vec2(0.0f, 0.5f);
    // The picture hangs on the middle of the row's left edge. With a 4-unit inset and 44 units of
    // width it ends at 48, within the 50 units by which the name moved.
    r.place(glm::vec2(0.0f, 0.5f), glm::vec2(4.0f, 0.0f), glm::vec2(picture_units, picture_units));
    auto& img = picture->add_component<image>();
    img.color = waiting_color;
    img.corner_radius = 6.0f;
    img.raycast_target = false;  // a tap on the picture is a tap on the row
    entry.row = &row;
    entry.picture = picture;
    m_rows.push_back(std::move(entry));
}

// Counts rows out of view too, so the number can stay above zero until they are scrolled in. A row
// whose render failed holds the plain square and no longer counts.
int pose_thumbnails::rows_waiting() const {
    int waiting = 0;
    for (const row_entry& e : m_rows) {
        const image* img = e.picture ? e.picture->get<image>() : nullptr;
        if (img && !img->texture) ++waiting;
    }
    return waiting;
}

void pose_thumbnails::step(node& home, girl* model) {
    if (!model) return;
    const std::string model_key = std::to_string(model->owner().id()) + "|";
    const row_entry* next = nullptr;
    // The list's visible part: rows scrolled out of it wait until they come into view.
    const rect_area view = m_rows.empty() || !m_rows.front().row->parent() ? rect_area{}
                                                                           : ui_area_screen(*m_rows.front().row->parent()->parent());
    for (const row_entry& e : m_rows) {
        image* img = e.picture ? e.picture->get<image>() : nullptr;
        if (!img || img->texture) continue;
        if (auto it = m_pictures.find(model_key + e.key); it != m_pictures.end()) {
            img->texture = it->second;
            img->color = glm::vec4(1.0f);
            continue;
        }
        if (next || !e.row->active_in_hierarchy()) continue;
        const rect_area at = ui_area_screen(*e.picture);
        const bool visible = at.x + at.w >= view.x && at.x <= view.x + view.w && at.y + at.h >= view.y && at.y <= view.y + view.h;
        if (visible) next = &e;
    }
    if (!next) return;
    const auto started = std::chrono::steady_clock::now();
    if (std::exchange(m_rehearsal_due, false) && rehearse(home, *model)) {
        m_longest_step_ms = std::max(
            m_longest_step_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        return;
    }
    std::shared_ptr<image_data> picture = render(home, *model, *next);
    if (!picture) {
        // Shown as a plain square; a failed picture is not retried every frame.
        picture = std::make_shared<image_data>();
        picture->width = picture->height = 1;
        picture->rgba = {40, 40, 44, 255};
    }
    m_pictures[model_key + next->key] = picture;
    if (image* img = next->picture->get<image>()) {
        img->texture = picture;
        img->color = glm::vec4(1.0f);
    }
    m_longest_step_ms = std::max(
        m_longest_step_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
}

// The camera node is made for the first picture, as a child of the home passed then; later calls
// reuse it whatever home they get.
camera* pose_thumbnails::camera_at(node& home) {
    if (!m_camera) {
        m_camera = home.create_child("thumbnail_camera");
        auto& cam = m_camera->add_component<camera>();
        cam.set_enabled(false);  // draws only when asked, never to the screen
        cam.post_processing = false;
        cam.fov_deg = 30.0f;
    }
    return m_camera->get<camera>();
}

camera* pose_thumbnails::aim_camera(node& home, const girl& model) {
    camera* cam = camera_at(home);
    if (!cam) return nullptr;
    const node& root = model.owner();
    const sys* hub = sys::_instance;
    if (const camera* player = hub ? hub->m_player_cam : nullptr) {
        cam->culling_mask = player->culling_mask;
        cam->clear_color = player->clear_color;
    }
    cam->culling_mask &= ~(1u << pose_markers::gizmo_layer);

    // Looking level at the figure's front, whatever the user's camera does; a picture then moves
    // to frame the posed figure (fit_on_figure), a rehearsal stays here.
    const glm::vec3 base = root.world_position();
    glm::vec3 front = root.forward();
    front.y = 0.0f;
    front = glm::length(front) > 1e-4f ? glm::normalize(front) : glm::vec3(0, 0, 1);
    const glm::vec3 aim = base + glm::vec3(0.0f, 0.8f, 0.0f);
    m_camera->set_world_position(aim + front * 3.1f);
    m_camera->set_world_rotation(glm::quatLookAtLH(-front, glm::vec3(0, 1, 0)));

    auto target = std::make_shared<render_texture>();
    target->width = target->height = size_px;
    cam->target = target;
    cam->viewport = {0.0f, 0.0f, 1.0f, 1.0f};
    return cam;
}

bool pose_thumbnails::rehearse(node& home, girl& model) {
    engine* services = home.scene().services();
    if (!services || !services->render.rehearse_subject_now) return false;
    camera* cam = aim_camera(home, model);
    if (!cam) return false;
    std::string error;
    bool done = false;
    {
        const garments_on_skin garments(model.owner());
        m_extent.corners(model.owner(), cam->culling_mask, m_corners);  // the boxes are made once, here
        done = services->render.rehearse_subject_now(*cam, model.owner(), error);
    }
    cam->target = nullptr;
    // Nothing is lost but time: the first picture then pays what the rehearsal did not.
    if (!done) home.scene().log().info("pose list pictures: no rehearsal (" + error + ")");
    return true;
}

std::shared_ptr<image_data> pose_thumbnails::render(node& home, girl& model, const row_entry& entry) {
    world& scene = home.scene();
    engine* services = scene.services();
    const std::string where = "pose list picture '" + entry.key.substr(0, entry.key.find('|')) + "'";
    if (!services || !services->render.render_subject_now) return nullptr;  // no picture without a renderer
    camera* cam = aim_camera(home, model);
    if (!cam) return nullptr;
    node& root = model.owner();
    const std::shared_ptr<render_texture> target = cam->target;

    const figure_snapshot before(root);
    girl_pose* figure = root.get<girl_pose>();
    const std::optional<pose_state> held = figure ? std::optional<pose_state>(figure->capture()) : std::nullopt;
    bool posed = false;
    if (entry.user) {
        posed = figure && figure->apply(*entry.user);
    } else if (auto* anim = root.get<animator>()) {
        posed = anim->write_still(entry.clip, 0.0f);
    }
    std::string error;
    bool drawn = false;
    if (posed) {
        const garments_on_skin garments(root);
        m_extent.corners(root, cam->culling_mask, m_corners);
        fit_on_figure(*cam, m_corners);
        drawn = services->render.render_subject_now(*cam, root, error);
    }
    if (figure && held) figure->apply(*held);
    before.restore();
    cam->target = nullptr;
    ++m_renders;
    if (!posed) {
        scene.log().error(where + ": the model has no such pose");
        return nullptr;
    }
    if (!drawn || target->rgba.size() < static_cast<std::size_t>(size_px * size_px * 4)) {
        scene.log().error(where + ": " + (error.empty() ? std::string("no pixels came back") : error));
        return nullptr;
    }
    auto picture = std::make_shared<image_data>();
    picture->name = "pose thumbnail " + entry.key.substr(0, entry.key.find('|'));
    picture->width = picture->height = size_px;
    picture->rgba.resize(target->rgba.size());
    const std::size_t row_bytes = static_cast<std::size_t>(size_px) * 4;
    for (int y = 0; y < size_px; ++y)  // the target's rows run bottom-up, an image's top-down
        std::memcpy(picture->rgba.data() + static_cast<std::size_t>(y) * row_bytes,
                    target->rgba.data() + static_cast<std::size_t>(size_px - 1 - y) * row_bytes, row_bytes);
    for (std::size_t i = 3; i < picture->rgba.size(); i += 4) picture->rgba[i] = 255;
    return picture;
}

}  // namespace lumetta
