/*
 * Describes the post effects and their adjustable values as one table, so code can walk them
 * without naming the profile's fields. Each row joins texts with small functions: one tells
 * whether the profile holds the effect, one creates it, one gives the address of its active flag,
 * and the value entries read and write single settings. The flag and value functions reach
 * straight into the optional, so a caller must make sure the effect is present before using them.
 */
#include "core/post_effect_table.h"

#include "platform/scene/render_components.h"

namespace lumetta {

// To set the contrast on a profile without colour adjustments, test presence, create the effect,
// then call the setter. Creating is only for an absent effect: emplace on a present one replaces
// it and loses its settings. The first text of a value is unique only within its effect, as "tint"
// and "intensity" each occur twice; the dotted text, such as "white.tint", is unique across the
// table.
const std::vector<post_effect>& post_effects() {
    // Built once, on the first call, so references to the table and its entries stay good between
    // calls. The initialisers are positional and must follow the member order of the row types.
    // Most values are numbers with a getter and a setter; the bloom tint is a colour, so its
    // number pair is null and a vec4 pair follows. Code that walks the values must check which
    // pair is set before calling it.
    static const std::vector<post_effect> table = {
        {"color", "color.active", "the colour adjustments flag", "adjustments", "colour adjustments",
         [](const post_profile& p) { return p.color.has_value(); }, [](post_profile& p) { p.color.emplace(); },
         [](post_profile& p) { return &p.color->active; },
         {{"post_exposure", "color.post_exposure", "the post exposure", "post",
           [](const post_profile& p) { return p.color->post_exposure(); },
           [](post_profile& p, float v) { p.color->set_post_exposure(v); }},
          {"contrast", "color.contrast", "the contrast", "contrast", [](const post_profile& p) { return p.color->contrast(); },
           [](post_profile& p, float v) { p.color->set_contrast(v); }},
          {"saturation", "color.saturation", "the saturation", "saturation",
           [](const post_profile& p) { return p.color->saturation(); },
           [](post_profile& p, float v) { p.color->set_saturation(v); }}}},
        {"bloom", "bloom.active", "the bloom flag", "bloom", "bloom",
         [](const post_profile& p) { return p.bloom.has_value(); }, [](post_profile& p) { p.bloom.emplace(); },
         [](post_profile& p) { return &p.bloom->active; },
         {{"threshold", "bloom.threshold", "the bloom threshold", "threshold",
           [](const post_profile& p) { return p.bloom->threshold(); },
           [](post_profile& p, float v) { p.bloom->set_threshold(v); }},
          {"intensity", "bloom.intensity", "the bloom intensity", "intensity",
           [](const post_profile& p) { return p.bloom->intensity(); },
           [](post_profile& p, float v) { p.bloom->set_intensity(v); }},
          {"scatter", "bloom.scatter", "the bloom scatter", "scatter", [](const post_profile& p) { return p.bloom->scatter(); },
           [](post_profile& p, float v) { p.bloom->set_scatter(v); }},
          {"tint", "bloom.tint", "the bloom tint", "tint", nullptr, nullptr,
           [](const post_profile& p) { return p.bloom->tint(); },
           [](post_profile& p, const glm::vec4& c) { p.bloom->set_tint(c); }}}},
        {"depth", "depth.active", "the depth of field flag", "depth", "depth of field",
         [](const post_profile& p) { return p.depth.has_value(); }, [](post_profile& p) { p.depth.emplace(); },
         [](post_profile& p) { return &p.depth->active; },
         {{"focus_distance", "depth.focus_distance", "the focus distance", "focus",
           [](const post_profile& p) { return p.depth->focus_distance(); },
           [](post_profile& p, float v) { p.depth->set_focus_distance(v); }},
          {"focal_length", "depth.focal_length", "the focal length", "focal",
           [](const post_profile& p) { return p.depth->focal_length(); },
           [](post_profile& p, float v) { p.depth->set_focal_length(v); }},
          {"aperture", "depth.aperture", "the aperture", "aperture", [](const post_profile& p) { return p.depth->aperture(); },
           [](post_profile& p, float v) { p.depth->set_aperture(v); }}}},
        {"white", "white.active", "the white balance flag", "white", "white balance",
         [](const post_profile& p) { return p.white.has_value(); }, [](post_profile& p) { p.white.emplace(); },
         [](post_profile& p) { return &p.white->active; },
         {{"temperature", "white.temperature", "the temperature", "temperature",
           [](const post_profile& p) { return p.white->temperature(); },
           [](post_profile& p, float v) { p.white->set_temperature(v); }},
          {"tint", "white.tint", "the white balance tint", "w_tint", [](const post_profile& p) { return p.white->tint(); },
           [](post_profile& p, float v) { p.white->set_tint(v); }}}},
        {"vignette", "vignette.active", "the vignette flag", "vignette", "vignette",
         [](const post_profile& p) { return p.vignette.has_value(); }, [](post_profile& p) { p.vignette.emplace(); },
         [](post_profile& p) { return &p.vignette->active; },
         {{"intensity", "vignette.intensity", "the vignette intensity", "v_intensity",
           [](const post_profile& p) { return p.vignette->intensity(); },
           [](post_profile& p, float v) { p.vignette->set_intensity(v); }},
          {"smoothness", "vignette.smoothness", "the vignette smoothness", "v_smoothness",
           [](const post_profile& p) { return p.vignette->smoothness(); },
           [](post_profile& p, float v) { p.vignette->set_smoothness(v); }}}},
    };
    return table;
}

}  // namespace lumetta
