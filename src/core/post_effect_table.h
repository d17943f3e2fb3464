// The five picture effects' parameters, described once: how the scene description names them, how
// the camera panel shows them, how the scene record words them, and how each is read and written
// on a profile. The scene description's reader, the camera panel and the record all walk this
// table in its order (which is the record's order). Domains and defaults are the profile's own
// (platform/scene/render_components.h): every write here goes through its clamping setters.
#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

struct post_profile;

struct effect_param {
    std::string_view key;        // the scene description's key inside its effect: "threshold"
    std::string_view record;     // the scene record's field: "bloom.threshold"
    std::string_view words;      // for messages: "the bloom threshold"
    std::string_view panel_row;  // the camera panel's row below "Content/List/": "threshold"
    // A number, or a colour (the bloom tint) when get_color is set. Each only on a profile that
    // holds the parameter's effect.
    float (*get)(const post_profile&) = nullptr;
    void (*set)(post_profile&, float) = nullptr;
    glm::vec4 (*get_color)(const post_profile&) = nullptr;
    void (*set_color)(post_profile&, const glm::vec4&) = nullptr;

    bool is_color() const { return get_color != nullptr; }
};

struct post_effect {
    std::string_view key;           // the scene description's effect name: "bloom"
    std::string_view record;        // the scene record's flag field: "bloom.active"
    std::string_view words;         // "the bloom flag"
    std::string_view panel_row;     // the camera panel's switch row: "bloom" ("Content/List/bloom/Toggle")
    std::string_view description;   // for messages: "bloom"
    bool (*present)(const post_profile&);
    void (*add)(post_profile&);     // a fresh effect with its defaults, active
    bool* (*active)(post_profile&);
    std::vector<effect_param> params;
};

// The five effects in the record's order: colour adjustments, bloom, depth of field, white
// balance, vignette.
const std::vector<post_effect>& post_effects();

}  // namespace lumetta
