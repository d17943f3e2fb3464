/*
 * Turns pointer positions into HSV and HSV into the stored RGBA colour, and keeps both forms
 * because RGB cannot carry the hue of a grey. A press picks one part by hit test, and drags keep
 * changing that part until the release, even outside its bounds. Hit test and value mapping both
 * take their geometry from layout_parts, so they agree with each other. Colours set from outside
 * go the other way, from RGBA to HSV.
 */
#include "platform/ui/color_picker.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/ui/button.h"

namespace lumetta {

// ---------------------------------------------------------------------------------------------
// Colour maths
// ---------------------------------------------------------------------------------------------

glm::vec3 rgb_to_hsv(glm::vec3 c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    const float d = hi - lo;
    float h = 0.0f;
    if (d > 0.0f) {
        if (hi == c.r) h = 60.0f * std::fmod((c.g - c.b) / d, 6.0f);
        else if (hi == c.g) h = 60.0f * ((c.b - c.r) / d + 2.0f);
        else h = 60.0f * ((c.r - c.g) / d + 4.0f);
        // Reds leaning to magenta come out negative: (1, 0, 0.5) gives -0.5 * 60 = -30, which
        // becomes 330.
        if (h < 0.0f) h += 360.0f;
    }
    // Black has hi = 0, so its saturation is set to 0 instead of dividing by zero.
    return {h, hi > 0.0f ? d / hi : 0.0f, hi};
}

glm::vec3 hsv_to_rgb(glm::vec3 hsv) {
    // The first fmod keeps the sign, so 360 is added and the result wrapped again: -30 becomes
    // 330, then 5.5, which lands in the last sector.
    const float h = std::fmod(std::fmod(hsv.x, 360.0f) + 360.0f, 360.0f) / 60.0f;
    const float s = std::clamp(hsv.y, 0.0f, 1.0f), v = std::clamp(hsv.z, 0.0f, 1.0f);
    const float c = v * s;
    // The middle channel rises and falls across each pair of sectors: at 30 degrees h is 0.5, so x
    // is half of c and a full colour becomes (1, 0.5, 0).
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    glm::vec3 rgb;
    switch (static_cast<int>(h)) {
        case 0: rgb = {c, x, 0}; break;
        case 1: rgb = {x, c, 0}; break;
        case 2: rgb = {0, c, x}; break;
        case 3: rgb = {0, x, c}; break;
        case 4: rgb = {x, 0, c}; break;
        default: rgb = {c, 0, x}; break;
    }
    // Lifts all channels so that the largest equals v: with s = 0.5 and v = 0.8, c is 0.4 and the
    // channels span 0.4 to 0.8.
    return rgb + glm::vec3(v - c);
}

// ---------------------------------------------------------------------------------------------
// color_picker
// ---------------------------------------------------------------------------------------------

namespace {
glm::vec4 clamp01(const glm::vec4& c) {
    // NaN needs its own test, since std::clamp compares false on both sides and would return it
    // unchanged.
    auto f = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

// Hue is kept when the colour has none (grey), so dragging value down and up again keeps it.
glm::vec3 hsv_keeping_hue(const glm::vec4& c, const glm::vec3& old) {
    glm::vec3 hsv = rgb_to_hsv(glm::vec3(c));
    if (hsv.y <= 0.0f || hsv.z <= 0.0f) hsv.x = old.x;
    // Black has no saturation either, so the old one stays: (200, 0.7, 0.5) turned black becomes
    // (200, 0.7, 0).
    if (hsv.z <= 0.0f) hsv.y = old.y;
    return hsv;
}
}  // namespace

void color_picker::set_color_silently(const glm::vec4& rgba) {
    m_color = clamp01(rgba);
    // Only a silent set and a new showing move the original; set_color leaves it, so the preview
    // can compare old with new.
    m_original = m_color;
    m_hsv = hsv_keeping_hue(m_color, m_hsv);
}

void color_picker::set_color(const glm::vec4& rgba) {
    m_color = clamp01(rgba);
    m_hsv = hsv_keeping_hue(m_color, m_hsv);
    // Calls a copy, because the handler may replace on_changed and would otherwise destroy the
    // function that is running.
    if (auto fn = on_changed) fn(m_color);
}

void color_picker::close() {
    owner().set_active(false);
    if (auto fn = on_closed) fn();
}

void color_picker::on_enable() {
    m_original = m_color;
    if (node* c = owner().find("close"))
        if (button* b = c->get<button>()) {
            // Runs at every showing, so without the clear the listeners would pile up and one
            // click would close the picker several times.
            b->clear_listeners();
            b->add_listener([this] { close(); });
        }
}

color_picker::parts color_picker::layout_parts() const {
    const rect_area a = ui_area_screen(owner());
    const float s = ui_scale(owner());
    const float pad = 20.0f * s, gap = 16.0f * s, header = 64.0f * s, bar = 44.0f * s;
    const float preview_w = 112.0f * s;
    parts p;
    // Bottom row: old | new preview, then the alpha bar.
    p.preview_old = {a.x + pad, a.y + pad, preview_w * 0.5f, bar};
    p.preview_new = {a.x + pad + preview_w * 0.5f, a.y + pad, preview_w * 0.5f, bar};
    p.alpha_bar = {a.x + pad + preview_w + gap, a.y + pad, std::max(0.0f, a.w - 2 * pad - preview_w - gap), bar};
    // Above: the square and the hue bar to its right, as large as the rest allows.
    const float top = a.y + a.h - header;
    const float bottom = a.y + pad + bar + gap;
    // Width or height limits the side, whichever is tighter: at scale 1 a 480 x 560 area leaves
    // 416 in height and 380 in width, so the side is 380.
    const float side = std::max(0.0f, std::min(top - bottom, a.w - 2 * pad - gap - bar));
    const float left = a.x + (a.w - side - gap - bar) * 0.5f;
    p.sv_square = {left, top - side, side, side};
    p.hue_bar = {left + side + gap, top - side, bar, side};
    return p;
}

void color_picker::on_press(const pointer_event& e) {
    const parts p = layout_parts();
    // A little grace around the bars: fingers are wider than they are.
    const float grace = 10.0f * ui_scale(owner());
    auto near = [&](const rect_area& r) {
        return rect_area{r.x - grace, r.y - grace, r.w + 2 * grace, r.h + 2 * grace}.contains(e.position);
    };
    // The grace of 10 on both sides exceeds the gap of 16, so neighbouring zones overlap slightly;
    // the order of the tests settles it, with the square first.
    if (near(p.sv_square)) m_active_part = part::sv;
    else if (near(p.hue_bar)) m_active_part = part::hue;
    else if (near(p.alpha_bar)) m_active_part = part::alpha;
    else m_active_part = part::none;
    // Applied on the press itself, so a tap without any drag already picks a colour.
    apply_pointer(e.position);
}

void color_picker::on_drag(const pointer_event& e) { apply_pointer(e.position); }

void color_picker::apply_pointer(glm::vec2 pos) {
    if (m_active_part == part::none) return;
    const parts p = layout_parts();
    // A pointer beyond either end sticks to that end's value, and a part with no length yields 0.
    auto frac = [](float v, float lo, float len) { return len > 0.0f ? std::clamp((v - lo) / len, 0.0f, 1.0f) : 0.0f; };
    glm::vec3 hsv = m_hsv;
    float alpha = m_color.a;
    if (m_active_part == part::sv) {
        hsv.y = frac(pos.x, p.sv_square.x, p.sv_square.w);
        hsv.z = frac(pos.y, p.sv_square.y, p.sv_square.h);
    } else if (m_active_part == part::hue) {
        // Red at the top, through yellow, green, cyan, blue, magenta to red again at the bottom.
        hsv.x = std::min(359.99f, (1.0f - frac(pos.y, p.hue_bar.y, p.hue_bar.h)) * 360.0f);
    } else {
        // Between the centres of the bar's round ends, where the renderer draws the ramp.
        const float end = p.alpha_bar.h * 0.5f;
        // For a bar at x = 100, 244 wide and 44 high, the ramp runs from 122 to 322, so a pointer
        // at 222 gives 0.5.
        alpha = frac(pos.x, p.alpha_bar.x + end, p.alpha_bar.w - 2.0f * end);
    }
    const glm::vec4 next(hsv_to_rgb(hsv), alpha);
    // Stored before the equality test: moving the hue of a grey changes no RGB channel, yet the
    // new hue must be remembered.
    m_hsv = hsv;
    if (next == m_color) return;
    m_color = next;
    if (auto fn = on_changed) fn(m_color);
}

}  // namespace lumetta
