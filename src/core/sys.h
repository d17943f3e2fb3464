// The application hub: one per scene, reached by every panel through sys::_instance. It runs the
// start-up sequence and offers the scene operations panels and the scene record call: choosing the
// model, showing and blurring a backdrop, adding lights, clearing a node, the debug text, the text
// forms of colours and vectors, and the language lookup.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/language.h"
#include "platform/scene/component.h"
#include "platform/scene/render_components.h"

namespace lumetta {

class girl;
class label;
class ui_input;
class ui_player;
class ui_back;
class ui_double_select;
class ui_save;
class ad_rewarded;

class sys : public component_base<sys> {
public:
    static sys* _instance;

    // ---- set by the scene ----
    camera* m_player_cam = nullptr;
    std::vector<node*> m_t_lights;  // 0 point, 1 spot, 2 directional
    node* m_light_root = nullptr;
    node* m_back_root = nullptr;
    volume* m_volume = nullptr;
    ui_input* m_ui_input = nullptr;
    ui_player* m_ui_player = nullptr;
    ui_back* m_ui_back = nullptr;
    ui_double_select* m_double_select = nullptr;
    ui_save* m_ui_save = nullptr;
    label* m_debug = nullptr;  // optional
    ad_rewarded* m_ad = nullptr;
    e_Language m_Language_id = e_Language::en;
    bool m_auto_language = true;
    e_channel m_channel = e_channel::channel_google;
    node* m_ui_root = nullptr;
    girl* m_girl = nullptr;
    std::vector<girl*> m_girls;

    // ---- filled while running ----
    std::map<std::int32_t, t_Language> m_Languages;
    std::map<std::string, std::int32_t> m_display_names;  // identifier -> text number
    node* m_back = nullptr;
    glm::ivec2 m_size{0, 0};

    // A world torn down as a whole destroys its components without on_destroy: the hub still
    // hands the single instance back, so nothing reaches a destroyed hub through it.
    ~sys() override;
    void start() override;
    void on_destroy() override;

    void set_model(const std::string& name);
    std::string get_language(std::int32_t id) const;
    // What the interface shows for a content identifier (a pose, an expression shape, a backdrop):
    // the text of the language-table row whose name cell holds the identifier, in the current
    // language; the identifier itself when no row names it. Labels only: nodes, records, the store
    // and every comparison keep the identifier. The rows live in 12000-12999 (poses 12000-12099,
    // expression shapes 12100-12199, backdrops 12200-12299).
    std::string display_name(const std::string& identifier) const;
    // "Spot light 2": the type's name and the light's place among the lights of its type, from 1.
    std::string light_display_name(light_type type, int place) const;
    void load_language_table(const std::string& text);
    void debug(const std::string& text);
    void show_back(const std::string& name);
    float get_blur_back() const;
    void blur_back(float value);
    void remove_child(node* obj);
    // Shows or hides the main view (its tool bar, joystick and look-around); no main view, no-op.
    void show_main_view(bool on);
    // Takes a light out of the set (the light editor's delete, a record load). When something
    // keeps removed lights (the edit history, to bring them back as the same nodes) it gets the
    // node; otherwise the node is destroyed.
    void remove_light(node& light_node);
    void clear_lights();  // every light of the set, the same way
    // The renderer draws 16 lights; a set never holds more, so add_light refuses past this.
    static constexpr int max_lights = 16;
    int light_count() const;  // lights under the light root, those going this frame left out
    std::function<bool(node&)> m_keep_removed_light;
    light* add_light(light_type type);
    light* add_light(int id);
    light* add_light_by_type_number(int type_number);  // the record's numbers; other numbers: null

    static std::string ToString(const glm::vec4& color);
    static std::optional<glm::vec4> Parse_color(const std::string& str);
    static std::optional<glm::vec3> Parse_v3(const std::string& str);
    std::optional<std::string> get_asset_res(const std::string& name) const;

    // The working resolution for a native screen: 600 pixels high, computed in single precision
    // and truncated, as the photo code relies on.
    static glm::ivec2 working_resolution(glm::ivec2 native);

private:
    mesh_renderer* current_backdrop_renderer() const;
    std::int32_t m_light_guid = 0;
};

}  // namespace lumetta
