/*
 * Holds the studio's shared state and the operations other parts call on it: language texts, the
 * shown character, the backdrop and its blur, and the set of lights. `start` must run first,
 * because it sets the working resolution, registers the instance, fills the language table and
 * loads the temporary save. Text lookups then read that table, and blur calls act on the backdrop
 * `show_back` last chose. Lights are clones of templates placed under one root node, whose
 * children are counted for the limit and walked when the set is cleared.
 */
#include "core/sys.h"

#include "background/ui_back.h"
#include "character/girl.h"
#include "core/cvs.h"
#include "core/text_forms.h"
#include "persistence/ui_save.h"
#include "studio/ui_player.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/label.h"

namespace lumetta {

sys* sys::_instance = nullptr;

// Scales the screen to a height of 600 and keeps its proportions. The casts drop the fraction:
// 1920 x 1080 gives a width of 1066.67, so the result is 1066 x 600.
glm::ivec2 sys::working_resolution(glm::ivec2 native) {
    const float k = 600.0f / static_cast<float>(native.y);
    const volatile float w = k * static_cast<float>(native.x);  // no wider intermediate precision
    const volatile float h = k * static_cast<float>(native.y);
    return {static_cast<int>(w), static_cast<int>(h)};
}

void sys::start() {
    engine* services = scene().services();
    if (services) {
        const glm::ivec2 native = services->screen.native_size();
        m_size = native;
        const glm::ivec2 working = working_resolution(native);
        services->screen.set_resolution(working.x, working.y, true);
        if (m_auto_language) m_Language_id = language_for_locale(services->system_language);
    }
    // Registered even without engine services, so the instance is set before the table and the
    // temporary save are loaded.
    _instance = this;
    if (services) {
        if (auto text = services->resources.read_text("config/language"))
            load_language_table(*text);
        else
            scene().log().error("language table 'config/language' not found under " +
                                services->resources.root().string() + "; every text reads null");
    }
    if (m_ui_root) m_ui_root->set_active(true);
    if (m_ui_save) m_ui_save->load_temp();
}

void sys::show_main_view(bool on) {
    if (m_ui_player) m_ui_player->owner().set_active(on);
}

sys::~sys() {
    // Only the registered instance clears the pointer, so an older one going away cannot
    // unregister a newer one that has taken its place.
    if (_instance == this) _instance = nullptr;
}

void sys::on_destroy() {
    if (_instance == this) _instance = nullptr;
}

void sys::load_language_table(const std::string& text) {
    cvs table;
    table.load_text(text);
    for (const csv_fault& f : table.faults())
        scene().log().error("language table line " + std::to_string(f.line) + ": " + f.what +
                            "; that line's text ends there, the lines after it are read as usual");
    const std::size_t before = m_Languages.size();
    // Row 0 is the header. Messages use i + 1 because they count lines from one.
    for (int i = 1; i < table.get_length(); ++i) {
        // A short row or a number that is not integer text is skipped; an empty number cell
        // reads as "0" and so files the row under 0.
        if (table.row_length(i) < 4) {
            scene().log().error("language table line " + std::to_string(i + 1) + ": " +
                                std::to_string(table.row_length(i)) + " cells, 4 needed; row skipped");
            continue;
        }
        const auto id = table.get_int(i, 0);
        if (!id) {
            scene().log().error("language table line " + std::to_string(i + 1) + ": number '" + table.get(i, 0) +
                                "' is not integer text; row skipped");
            continue;
        }
        // A fifth cell names the content identifier the row is the display name of.
        if (table.row_length(i) >= 5 && !table.get(i, 4).empty()) m_display_names[table.get(i, 4)] = *id;
        t_Language row;
        row.m_id = *id;
        // Cells 1 to 3 become indices 0 to 2, which is how `get_language` picks a text by
        // `m_Language_id`.
        row.m_values = {table.get(i, 1), table.get(i, 2), table.get(i, 3)};
        // A number that occurs again replaces the earlier row's texts.
        m_Languages[row.m_id] = std::move(row);
    }
    if (table.get_length() <= 1 || m_Languages.size() == before)
        scene().log().error(table.get_length() == 0 ? "the language table is empty; every text reads null"
                                                    : "the language table holds no texts below its header; every "
                                                      "text reads null");
}

std::string sys::get_language(std::int32_t id) const {
    auto it = m_Languages.find(id);
    if (it == m_Languages.end()) return "null";
    // The cast turns a negative language number into a huge index, so the one bound check below
    // covers both ends.
    const auto index = static_cast<std::size_t>(m_Language_id);
    return index < it->second.m_values.size() ? it->second.m_values[index] : "null";
}

std::string sys::display_name(const std::string& identifier) const {
    const auto it = m_display_names.find(identifier);
    if (it == m_display_names.end()) return identifier;
    const std::string text = get_language(it->second);
    // An unknown number and an empty cell both fall back to the identifier, so callers never get a
    // blank name or the "null" marker.
    return text == "null" || text.empty() ? identifier : text;
}

std::string sys::light_display_name(light_type type, int place) const {
    std::int32_t id = 10057;  // point
    if (type == light_type::spot) id = 10058;
    else if (type == light_type::directional) id = 10059;
    return get_language(id) + " " + std::to_string(place);
}

// If no character has the name, all are hidden and `m_girl` keeps its earlier value.
void sys::set_model(const std::string& name) {
    for (girl* g : m_girls) {
        if (!g) continue;
        if (g->owner().name() == name) {
            m_girl = g;
            g->owner().set_active(true);
        } else {
            g->owner().set_active(false);
        }
    }
}

void sys::debug(const std::string& text) {
    if (!m_debug) return;
    m_debug->text += text + "\n";
}

void sys::show_back(const std::string& name) {
    if (!m_back_root) return;
    m_back_root->set_local_euler_deg(glm::vec3(0.0f));
    for (const auto& child : m_back_root->children()) {
        if (child->name() == name) {
            m_back = child.get();
            child->set_active(true);
        } else {
            child->set_active(false);
        }
    }
    // Comes after `m_back` is set, so the panel initialises against the new backdrop.
    if (m_ui_back) m_ui_back->init();
}

// The renderer is looked up on the backdrop's first child, not on the backdrop node itself.
mesh_renderer* sys::current_backdrop_renderer() const {
    if (!m_back) return nullptr;
    node* first = m_back->child(0);
    return first ? first->get<mesh_renderer>() : nullptr;
}

float sys::get_blur_back() const {
    mesh_renderer* r = current_backdrop_renderer();
    material* m = r ? r->material_instance(0) : nullptr;
    return m ? m->get_float("_BlurSize") : 0.0f;
}

void sys::blur_back(float value) {
    mesh_renderer* r = current_backdrop_renderer();
    if (material* m = r ? r->material_instance(0) : nullptr) m->set_float("_BlurSize", value);
}

void sys::remove_child(node* obj) {
    if (!obj) return;
    // The pointers are copied first, so destroying a child cannot disturb the list being walked.
    std::vector<node*> children;
    for (const auto& c : obj->children()) children.push_back(c.get());
    for (node* c : children) scene().destroy(c);
}

void sys::remove_light(node& light_node) {
    // The light may sit below the node the set holds; the whole node leaves.
    node* top = &light_node;
    while (top->parent() && m_light_root && top->parent() != m_light_root) top = top->parent();
    // The climb reached the top of the tree without meeting the light root. Falling back to the
    // given node keeps the whole tree from being destroyed.
    if (!top->parent()) top = &light_node;
    // A hook that returns true has taken the node over, so it stays alive.
    if (m_keep_removed_light && m_keep_removed_light(*top)) return;
    scene().destroy(top);
}

void sys::clear_lights() {
    if (!m_light_root) return;
    // Collected before removal, since the hook or the destruction may change the root's children.
    // Nodes already awaiting destruction are not removed twice.
    std::vector<node*> lights;
    for (const auto& c : m_light_root->children())
        if (!c->destroy_pending()) lights.push_back(c.get());
    for (node* n : lights) remove_light(*n);
}

// Maps each type to its template slot: 0 point, 1 spot, 2 directional.
light* sys::add_light(light_type type) {
    switch (type) {
        case light_type::spot: return add_light(1);
        case light_type::directional: return add_light(2);
        case light_type::point: return add_light(0);
    }
    return nullptr;
}

light* sys::add_light_by_type_number(int type_number) {
    // Checked before the cast, so only 0 to 2 become a `light_type`; the slot is then chosen by
    // type, not by this number.
    if (type_number < 0 || type_number > 2) return nullptr;
    return add_light(static_cast<light_type>(type_number));
}

// Lights awaiting destruction don't count, so deleting one makes room for another at once.
int sys::light_count() const {
    int n = 0;
    if (m_light_root)
        for (const auto& c : m_light_root->children()) n += c->destroy_pending() ? 0 : 1;
    return n;
}

light* sys::add_light(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= m_t_lights.size() || !m_t_lights[id] || !m_player_cam || !m_light_root) {
        scene().log().error("add_light: no light template " + std::to_string(id));
        return nullptr;
    }
    if (light_count() >= max_lights) {
        scene().log().error("add_light: the set already holds " + std::to_string(max_lights) + " lights, the most it can");
        return nullptr;
    }
    const node& cam = m_player_cam->owner();
    // The new light starts just ahead of the camera and takes its rotation, so it points along the
    // view.
    const glm::vec3 p = cam.world_position() + cam.forward();
    node* clone = scene().instantiate(*m_t_lights[id], m_light_root);
    clone->set_world_position(p);
    clone->set_world_rotation(cam.world_rotation());
    // The counter rises with each light added and is not lowered on removal, so a number isn't
    // reused after a deletion.
    clone->set_name(m_t_lights[id]->name() + std::to_string(m_light_guid));
    clone->set_active(true);
    ++m_light_guid;
    // The light component may sit below the clone's top node, so the children are searched too.
    return clone->get_in_children<light>(true);
}

std::string sys::ToString(const glm::vec4& color) { return format_color(color); }
std::optional<glm::vec4> sys::Parse_color(const std::string& str) { return parse_color(str); }
std::optional<glm::vec3> sys::Parse_v3(const std::string& str) { return parse_vec3(str); }

std::optional<std::string> sys::get_asset_res(const std::string& name) const {
    engine* services = scene().services();
    return services ? services->resources.read_text(name) : std::nullopt;
}

}  // namespace lumetta
