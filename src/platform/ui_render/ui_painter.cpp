/*
 * Turns the state of UI widgets into Dear ImGui draw list primitives. Rectangles are in screen
 * pixels with y growing upward from the lower left corner, and pt(), top_left() and bottom_right()
 * hand points to ImGui, which counts y downward; sizes in UI units are multiplied by m_scale.
 * Shapes are layered in call order, so a shadow goes in before its knob. What outlives a frame,
 * the image textures and the toggle thumb positions, sits in m_state. The texture cache uploads
 * images while painting, which needs a current GL context.
 */
#include "platform/ui_render/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/render/gl_api.h"

#include "platform/mesh.h"
#include "platform/ui/button.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/toggle.h"
#include "platform/ui_render/ui_icons.h"
#include "platform/ui_render/ui_theme.h"

namespace lumetta {

namespace {
ImU32 col(const glm::vec4& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

// Scales the alpha the colour already has instead of replacing it: alpha 200 with a = 0.5 becomes
// 100.
ImU32 with_alpha(ImU32 c, float a) {
    const auto alpha = static_cast<ImU32>(std::clamp(a, 0.0f, 1.0f) * static_cast<float>((c >> IM_COL32_A_SHIFT) & 0xFF));
    return (c & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
}

ImU32 lerp_col(ImU32 a, ImU32 b, float t) {
    const ImVec4 x = ImGui::ColorConvertU32ToFloat4(a), y = ImGui::ColorConvertU32ToFloat4(b);
    return ImGui::ColorConvertFloat4ToU32(ImVec4(x.x + (y.x - x.x) * t, x.y + (y.y - x.y) * t, x.z + (y.z - x.z) * t,
                                                 x.w + (y.w - x.w) * t));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------

ui_texture_cache::~ui_texture_cache() {
    for (auto& [key, e] : m_entries) glDeleteTextures(1, &e.texture);
}

// Answers null for a missing, empty or short image, so callers must check; 64 x 64 needs at least
// 16384 bytes. Otherwise the image is uploaded the first time the object is seen and reused after
// that, so later changes to the same object's pixels do not reach the texture.
ImTextureID ui_texture_cache::get(const std::shared_ptr<image_data>& img) {
    if (!img || img->width <= 0 || img->height <= 0 ||
        img->rgba.size() < static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height) * 4)
        return nullptr;
    auto it = m_entries.find(img.get());
    // The key is a raw address, which a new image can take over once the old one is freed.
    // Comparing the weak reference with img catches that and leads to a fresh upload.
    if (it != m_entries.end() && it->second.data.lock() == img)
        return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(it->second.texture));
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows are top-down, as ImGui's texture coordinates are.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
    // An entry found here belongs to a dead image whose address was reused; its texture would leak
    // if the entry were overwritten first.
    if (it != m_entries.end()) glDeleteTextures(1, &it->second.texture);
    m_entries[img.get()] = {img, tex};
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(tex));
}

// Frees the textures of images nobody owns any more. A draw list still waiting to be rendered may
// name such a texture, so call this when no painted frame is pending.
void ui_texture_cache::drop_unused() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.data.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------

glm::vec2 ui_painter::text(const std::string& s, const rect_area& a, float size, ImU32 color, int align, bool wrap) {
    // CalcWordWrapPositionA() takes this scale factor while CalcTextSizeA() takes the pixel size
    // itself; both must describe the same size or lines would be cut at the wrong width.
    const float k = size / m_font.FontSize;
    struct line {
        const char* begin;
        const char* end;
        float width;
    };
    std::vector<line> lines;
    const char* p = s.c_str();
    const char* const end = p + s.size();
    // The test is <= so that an empty string, and the end after a final newline, still give a
    // line: "a\nb" and "a\n" both make two. `lines` is therefore never empty.
    while (p <= end) {
        const char* nl = std::find(p, end, '\n');
        const char* q = p;
        do {
            const char* cut = wrap && a.w > 0.0f ? m_font.CalcWordWrapPositionA(k, q, nl, a.w) : nl;
            if (cut == q && q < nl) ++cut;  // a glyph wider than the line still takes one
            lines.push_back({q, cut, m_font.CalcTextSizeA(size, FLT_MAX, 0.0f, q, cut).x});
            q = cut;
            while (wrap && q < nl && *q == ' ') ++q;
        } while (q < nl);
        p = nl + 1;
    }
    const float line_h = size * 1.15f;
    const float total_h = line_h * static_cast<float>(lines.size());
    // The block is centred vertically on the rectangle and laid from the top down. Three lines at
    // size 20 are 23 apart and 69 tall, so the first starts 34.5 above the middle; text taller
    // than the rectangle overflows both edges evenly.
    float top = (a.y + a.h * 0.5f) + total_h * 0.5f;
    glm::vec2 last_end(a.x, a.y + a.h * 0.5f);
    for (const line& l : lines) {
        float x = a.x;
        if (align == 1) x = a.x + (a.w - l.width) * 0.5f;
        else if (align == 2) x = a.x + a.w - l.width;
        const float y_top = top - (line_h - size) * 0.5f;
        // Whole pixels keep the glyphs sharp; the end point returned to the caller keeps the
        // unrounded position, at the middle height of the last line.
        m_list.AddText(&m_font, size, pt({std::round(x), std::round(y_top)}), color, l.begin, l.end);
        last_end = {x + l.width, top - line_h * 0.5f};
        top -= line_h;
    }
    return last_end;
}

// `at` is the vertical middle of the line, and the bar reaches 0.55 of the font size each way: 22
// pixels in all at size 20.
void ui_painter::caret(glm::vec2 at, float size) {
    // Blinks at about 1 Hz, solid half the time.
    if (std::fmod(m_time_s, 1.0) > 0.55) return;
    const float w = std::max(1.5f, 2.0f * m_scale);
    m_list.AddRectFilled(pt({at.x + 1.0f * m_scale, at.y + size * 0.55f}), pt({at.x + 1.0f * m_scale + w, at.y - size * 0.55f}),
                         ui_theme::accent);
}

// ---------------------------------------------------------------------------------------------
// Images and labels
// ---------------------------------------------------------------------------------------------

void ui_painter::paint(const image& i, const rect_area& a) {
    // A radius past half the shorter side is cut back: 30 pixels on a 200 x 40 box becomes 20,
    // which gives fully round ends.
    const float r = std::min(i.corner_radius * m_scale, std::min(a.w, a.h) * 0.5f);
    if (i.texture) {
        // The colour tints the texture. When the cache refuses the image nothing is filled in its
        // place, since the plain fill belongs to images without a texture.
        if (ImTextureID tex = m_state.textures.get(i.texture))
            m_list.AddImageRounded(tex, top_left(a), bottom_right(a), ImVec2(0, 0), ImVec2(1, 1), col(i.color), r);
    } else if (i.color.a > 0.0f) {
        m_list.AddRectFilled(top_left(a), bottom_right(a), col(i.color), r);
    }
    if (i.outline_color.a > 0.0f && i.outline_width > 0.0f)
        m_list.AddRect(top_left(a), bottom_right(a), col(i.outline_color), r, 0, i.outline_width * m_scale);
    if (!i.icon.empty()) {
        // icon_px is in UI units; without it the icon takes 60% of the box height, 30 for a box of
        // 50. A '@' name that draw_vector_icon() does not know falls through to text() and shows
        // as written.
        const float size = (i.icon_px > 0.0f ? i.icon_px * m_scale : a.h * 0.6f);
        // "@name" is a vector icon; anything else is text in the UI font.
        if (i.icon[0] != '@' || !draw_vector_icon(m_list, std::string_view(i.icon).substr(1), pt(a.center()), size, col(i.icon_color)))
            text(i.icon, a, size, col(i.icon_color), 1, false);
    }
}

void ui_painter::paint(const label& l, const rect_area& a) {
    if (l.text.empty() || l.color.a <= 0.0f) return;
    const int align = l.align == text_align::left ? 0 : l.align == text_align::right ? 2 : 1;
    text(l.text, a, l.font_px * m_scale, col(l.color), align, l.wrap);
}

// ---------------------------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------------------------

void ui_painter::paint_button_face(const button&, const rect_area& a, bool has_image) {
    if (has_image) return;
    m_list.AddRectFilled(top_left(a), bottom_right(a), ui_theme::button_fill, std::min(12.0f * m_scale, a.h * 0.5f));
}

// Must come after the face, since it covers what is already in the list. Both overlays can apply
// at once, and the radius has to match the corners beneath or the overlay would stick out.
void ui_painter::paint_button_state(const button& b, const rect_area& a, float radius) {
    if (b.pressed()) m_list.AddRectFilled(top_left(a), bottom_right(a), ui_theme::press_overlay, radius);
    if (!b.interactable) m_list.AddRectFilled(top_left(a), bottom_right(a), IM_COL32(0, 0, 0, 110), radius);
}

// ---------------------------------------------------------------------------------------------
// Slider: a rounded track, filled up to the knob, and a round knob with a soft shadow
// ---------------------------------------------------------------------------------------------

void ui_painter::paint(const slider& s) {
    const glm::vec2 start = s.screen_position_of(s.min_value());
    const glm::vec2 end = s.screen_position_of(s.max_value());
    const glm::vec2 knob = s.knob_screen_position();
    const float r = s.knob_radius_px();
    const float t = ui_theme::track_units * m_scale * 0.5f;
    // Half the track's thickness, at right angles to the slider's direction. bar() widens by it on
    // both sides and uses the same number as corner radius, which makes the ends half circles.
    const glm::vec2 across = s.vertical() ? glm::vec2(t, 0) : glm::vec2(0, t);
    auto bar = [&](glm::vec2 from, glm::vec2 to, ImU32 c) {
        const glm::vec2 lo = glm::min(from, to) - across, hi = glm::max(from, to) + across;
        m_list.AddRectFilled(pt({lo.x, hi.y}), pt({hi.x, lo.y}), c, t);
    };
    bar(start, end, ui_theme::track_off);
    // NaN marks a slider without a spring. With one, the fill starts at the rest point instead of
    // the minimum: for range -1..1, rest 0 and the knob at -0.5 it covers -0.5..0, which is why
    // bar() sorts its ends.
    const bool spring = !std::isnan(s.spring_rest);
    const glm::vec2 fill_from = spring ? s.screen_position_of(s.spring_rest) : start;
    bar(fill_from, knob, s.interactable ? ui_theme::accent : ui_theme::text_dim);
    if (spring) {
        // The rest mark across the track: where the knob springs back to.
        const glm::vec2 mark = (s.vertical() ? glm::vec2(r, 0) : glm::vec2(0, r)) * 0.9f;
        m_list.AddLine(pt(fill_from - mark), pt(fill_from + mark), ui_theme::text_dim, 2.0f * m_scale);
    }
    if (s.dragging()) m_list.AddCircleFilled(pt(knob), r, ui_theme::accent_soft, 32);
    m_list.AddCircleFilled(pt(knob - glm::vec2(0, 1.5f * m_scale)), r * 0.74f, ui_theme::shadow, 32);
    m_list.AddCircleFilled(pt(knob), r * 0.68f, ui_theme::knob, 32);
}

// ---------------------------------------------------------------------------------------------
// Toggle: a pill track that turns accent when on, with a white thumb that slides across
// ---------------------------------------------------------------------------------------------

void ui_painter::paint(const toggle& tg, const rect_area& a, std::uint64_t key) {
    const float th = std::min(a.h * 0.72f, a.w / 1.8f);
    const float tw = th * 1.75f;
    const glm::vec2 c = a.center();
    const rect_area track{c.x - tw * 0.5f, c.y - th * 0.5f, tw, th};
    // The first paint of a key starts the thumb at its resting place, so a new toggle does not
    // slide in. Later paints find the stored 0..1 position, so a key must stay the same from frame
    // to frame and differ between toggles.
    float& thumb = m_state.toggle_thumbs.try_emplace(key, tg.is_on() ? 1.0f : 0.0f).first->second;
    const float target = tg.is_on() ? 1.0f : 0.0f;
    // Covers a share of the remaining gap that grows with the frame time: at 1/60 s it is 0.3, so
    // 0 goes to 0.3 and then 0.51. The cap at 1 stops a long frame from overshooting, and the snap
    // below ends an approach that would otherwise trail on.
    thumb += (target - thumb) * std::min(1.0f, m_dt_s * 18.0f);
    if (std::fabs(target - thumb) < 0.01f) thumb = target;
    ImU32 fill = lerp_col(ui_theme::track_off, ui_theme::accent, thumb);
    if (!tg.interactable) fill = with_alpha(fill, 0.5f);
    m_list.AddRectFilled(top_left(track), bottom_right(track), fill, th * 0.5f);
    const float r = th * 0.5f - 3.0f * m_scale;
    // The thumb's centre runs between the centres of the two round ends: on a track 28 high and 49
    // wide, from 14 to 35 pixels off the left edge.
    const glm::vec2 at(track.x + th * 0.5f + (tw - th) * thumb, c.y);
    m_list.AddCircleFilled(pt(at - glm::vec2(0, 1.0f * m_scale)), r + 1.0f * m_scale, ui_theme::shadow, 32);
    m_list.AddCircleFilled(pt(at), r, ui_theme::knob, 32);
}

// ---------------------------------------------------------------------------------------------
// Joystick: a dark round base with a ring and four direction marks, and a light knob
// ---------------------------------------------------------------------------------------------

void ui_painter::paint(const joystick& j, const rect_area& a) {
    const glm::vec2 c = a.center();
    const float R = std::min(a.w, a.h) * 0.5f;
    m_list.AddCircleFilled(pt(c), R, IM_COL32(18, 20, 26, 150), 48);
    m_list.AddCircle(pt(c), R - 1.0f * m_scale, IM_COL32(255, 255, 255, 70), 48, 2.0f * m_scale);
    const float mark = R * 0.12f, reach = R * 0.80f;
    for (int i = 0; i < 4; ++i) {
        const float ang = static_cast<float>(i) * 1.5707964f;
        // d points right, up, left and down in turn, and side is d turned a quarter. With R = 100
        // each mark has its tip 80 from the centre, its base at 68 and a width of 24.
        const glm::vec2 d(std::cos(ang), std::sin(ang)), side(-d.y, d.x);
        const glm::vec2 tip = c + d * reach;
        m_list.AddTriangleFilled(pt(tip), pt(tip - d * mark + side * mark), pt(tip - d * mark - side * mark),
                                 IM_COL32(255, 255, 255, 90));
    }
    const glm::vec2 k = c + j.knob_offset_px();
    const float kr = R * 0.40f;
    m_list.AddCircleFilled(pt(k - glm::vec2(0, 2.0f * m_scale)), kr + 1.5f * m_scale, ui_theme::shadow, 40);
    m_list.AddCircleFilled(pt(k), kr, j.held() ? IM_COL32(255, 255, 255, 245) : IM_COL32(235, 238, 245, 215), 40);
}

// ---------------------------------------------------------------------------------------------
// Colour picker: saturation/value square, hue bar, alpha bar over a checkerboard, old/new preview
// ---------------------------------------------------------------------------------------------

void ui_painter::checker(const rect_area& a, float radius, ImDrawFlags corners) {
    m_list.AddRectFilled(top_left(a), bottom_right(a), IM_COL32(200, 200, 205, 255), radius, corners);
    const float cell = 8.0f * m_scale;
    // Dark cells stay out of the rounded ends, so the light base gives the shape its round corners.
    const bool round_left = corners & ImDrawFlags_RoundCornersLeft, round_right = corners & ImDrawFlags_RoundCornersRight;
    const float x_lo = a.x + (round_left ? radius : 0.0f), x_hi = a.x + a.w - (round_right ? radius : 0.0f);
    // Cuts the cells that straddle a rounded end: a bar 100 wide with radius 10 at both ends shows
    // dark cells from 10 to 90 only. The width is held at zero when the insets exceed the bar.
    push_clip({x_lo, a.y, std::max(0.0f, x_hi - x_lo), a.h});
    // Cells count from the lower left and those with an odd x + y are dark. The last row and
    // column are cut at the edge: 20 high with cells of 8 gives rows of 8, 8 and 4.
    for (int y = 0; y * cell < a.h; ++y)
        for (int x = 0; a.x + x * cell < x_hi; ++x)
            if ((x + y) % 2 && a.x + (x + 1) * cell > x_lo)
                m_list.AddRectFilled(pt({a.x + x * cell, std::min(a.y + a.h, a.y + (y + 1) * cell)}),
                                     pt({std::min(a.x + a.w, a.x + (x + 1) * cell), a.y + y * cell}),
                                     IM_COL32(140, 140, 148, 255));
    pop_clip();
}

void ui_painter::paint(const color_picker& p, const rect_area& a, bool has_image) {
    if (!has_image) m_list.AddRectFilled(top_left(a), bottom_right(a), ui_theme::surface, 18.0f * m_scale);
    const color_picker::parts parts = p.layout_parts();
    const glm::vec3 hsv = p.hsv();
    const glm::vec4 c = p.color();
    const ImU32 hue_col = col(glm::vec4(hsv_to_rgb({hsv.x, 1.0f, 1.0f}), 1.0f));
    const float line = 2.0f * m_scale;

    // Square: white to the hue across, transparent to black downward.
    const rect_area& sq = parts.sv_square;
    // Corner colours go top left, top right, bottom right, bottom left. The two layers together
    // give the HSV colour: for red at saturation 0.5 and value 0.5 the first gives (1, 0.5, 0.5)
    // and the half-opaque black turns it into (0.5, 0.25, 0.25).
    m_list.AddRectFilledMultiColor(top_left(sq), bottom_right(sq), IM_COL32_WHITE, hue_col, hue_col, IM_COL32_WHITE);
    m_list.AddRectFilledMultiColor(top_left(sq), bottom_right(sq), IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 0),
                                   IM_COL32_BLACK, IM_COL32_BLACK);
    m_list.AddRect(top_left(sq), bottom_right(sq), ui_theme::field_line, 0.0f, 0, 1.0f);
    const glm::vec2 cursor(sq.x + hsv.y * sq.w, sq.y + hsv.z * sq.h);
    m_list.AddCircle(pt(cursor), 10.0f * m_scale, IM_COL32(0, 0, 0, 160), 24, line + 1.0f);
    m_list.AddCircle(pt(cursor), 10.0f * m_scale, IM_COL32_WHITE, 24, line);

    // Hue bar: six bands, red at the top.
    const rect_area& hb = parts.hue_bar;
    // Between pure hues 60 degrees apart only one RGB channel changes, and linearly, so a plain
    // gradient per band gives the right hues. Band 0, red to yellow, is the top sixth; the marker
    // below uses the same mapping, so hue 90 sits a quarter of the way down.
    for (int i = 0; i < 6; ++i) {
        const ImU32 c0 = col(glm::vec4(hsv_to_rgb({i * 60.0f, 1, 1}), 1));
        const ImU32 c1 = col(glm::vec4(hsv_to_rgb({(i + 1) * 60.0f, 1, 1}), 1));
        const float y0 = hb.y + hb.h * (1.0f - i / 6.0f), y1 = hb.y + hb.h * (1.0f - (i + 1) / 6.0f);
        m_list.AddRectFilledMultiColor(pt({hb.x, y0}), pt({hb.x + hb.w, y1}), c0, c0, c1, c1);
    }
    const float hy = hb.y + hb.h * (1.0f - hsv.x / 360.0f);
    const rect_area hue_mark{hb.x - 4.0f * m_scale, hy - 5.0f * m_scale, hb.w + 8.0f * m_scale, 10.0f * m_scale};
    m_list.AddRect(top_left(hue_mark), bottom_right(hue_mark), IM_COL32(0, 0, 0, 160), 4.0f * m_scale, 0, line + 1.0f);
    m_list.AddRect(top_left(hue_mark), bottom_right(hue_mark), IM_COL32_WHITE, 4.0f * m_scale, 0, line);

    // Alpha bar: the colour from clear to opaque over a checkerboard.
    const rect_area& ab = parts.alpha_bar;
    const float ar = ab.h * 0.5f;
    checker(ab, ar, ImDrawFlags_RoundCornersAll);
    const ImU32 clear = col(glm::vec4(glm::vec3(c), 0.0f)), solid = col(glm::vec4(glm::vec3(c), 1.0f));
    // The gradient runs between the rounded ends; the clear end is the checker, the solid end a cap.
    const rect_area ramp{ab.x + ar, ab.y, std::max(0.0f, ab.w - 2 * ar), ab.h};
    m_list.AddRectFilledMultiColor(top_left(ramp), bottom_right(ramp), clear, solid, solid, clear);
    const rect_area cap{ramp.x + ramp.w, ab.y, ar, ab.h};
    m_list.AddRectFilled(top_left(cap), bottom_right(cap), solid, ar, ImDrawFlags_RoundCornersRight);
    m_list.AddRect(top_left(ab), bottom_right(ab), ui_theme::field_line, ar, 0, 1.0f);
    // Alpha is placed along the ramp, not the whole bar, so 0 and 1 sit one end radius in from the
    // edges and the marker stays inside the bar.
    const float ax = ramp.x + c.a * ramp.w;
    m_list.AddCircleFilled(pt({ax, ab.y + ab.h * 0.5f}), ar * 0.75f, ui_theme::shadow, 24);
    m_list.AddCircle(pt({ax, ab.y + ab.h * 0.5f}), ar * 0.65f, IM_COL32_WHITE, 24, line + 0.5f);

    // Preview: what it was on the left, what it is now on the right.
    const float pr = parts.preview_old.h * 0.5f;
    checker(parts.preview_old, pr, ImDrawFlags_RoundCornersLeft);
    checker(parts.preview_new, pr, ImDrawFlags_RoundCornersRight);
    m_list.AddRectFilled(top_left(parts.preview_old), bottom_right(parts.preview_old), col(p.original_color()), pr,
                         ImDrawFlags_RoundCornersLeft);
    m_list.AddRectFilled(top_left(parts.preview_new), bottom_right(parts.preview_new), col(c), pr,
                         ImDrawFlags_RoundCornersRight);
}

// ---------------------------------------------------------------------------------------------
// Text entry: a field with the text (or its placeholder) and a blinking caret while focused
// ---------------------------------------------------------------------------------------------

void ui_painter::paint(const text_entry& e, const rect_area& a, bool has_image) {
    const float r = std::min(ui_theme::field_radius_units * m_scale, a.h * 0.5f);
    if (!has_image) m_list.AddRectFilled(top_left(a), bottom_right(a), ui_theme::field, r);
    m_list.AddRect(top_left(a), bottom_right(a), e.focused() ? ui_theme::accent : ui_theme::field_line, r, 0,
                   (e.focused() ? 2.0f : 1.0f) * m_scale);
    // The entry's own numbers place the caret and the selection, as they place a tap's caret.
    const rect_area box_u = e.text_box_units();
    const rect_area box{box_u.x * m_scale, box_u.y * m_scale, box_u.w * m_scale, box_u.h * m_scale};
    const float size = e.font_units() * m_scale;
    const float mid_y = box.center().y;
    // The extra 2 units each side leave room for a caret at the edge of the text. A text box
    // without width falls back to clipping by the whole field.
    push_clip(box.w > 0.0f ? rect_area{box.x - 2.0f * m_scale, a.y, box.w + 4.0f * m_scale, a.h} : a);
    if (e.focused() && e.has_selection()) {
        // Goes in before the text drawn below, so the highlight lies behind it.
        const float x0 = e.stop_x_units(e.selection_begin()) * m_scale, x1 = e.stop_x_units(e.selection_end()) * m_scale;
        m_list.AddRectFilled(pt({x0, mid_y + size * 0.62f}), pt({x1, mid_y - size * 0.62f}), ui_theme::accent_soft);
    }
    if (e.text().empty()) {
        if (!e.placeholder.empty()) text(e.placeholder, box, size, ui_theme::text_dim, 0, false);
    } else if (!e.text_label) {
        // A label draws its own text (moved by the scroll, see the renderer).
        const float x = e.stop_x_units(0) * m_scale;
        // Scrolled text can start left of the box, and the width is stretched so that the right
        // edge stays put: x = 20 with a box from 30 to 130 gives 110. The clip cuts what sticks
        // out.
        text(e.text(), {x, box.y, box.x + box.w - x, box.h}, size, col(e.text_color), 0, false);
    }
    if (e.focused()) caret({e.stop_x_units(e.caret()) * m_scale, mid_y}, size);
    pop_clip();
}

// ---------------------------------------------------------------------------------------------
// Scroll views
// ---------------------------------------------------------------------------------------------

void ui_painter::paint_scroll_bar(const scroll_view& v, const rect_area& a) {
    const float max_units = v.max_scroll_units();
    if (max_units <= 0.0f) return;
    const float view_units = a.h / m_scale;
    const float frac = view_units / (view_units + max_units);
    // The length is the visible share of the content, with a floor so that long content still
    // leaves a bar to see. At scale 2 a 400 pixel view shows 200 units; with 600 more to scroll
    // the share is 0.25 and the bar 100 pixels long.
    const float bar_h = std::max(24.0f * m_scale, a.h * frac);
    const float t = std::clamp(v.scroll_units / max_units, 0.0f, 1.0f);
    const float w = 4.0f * m_scale;
    // The bar travels only the height it does not fill: 100 long in a 400 pixel view and half
    // scrolled, its top is 150 below the view's top. The clamp on t keeps it inside when
    // scroll_units lies outside the range.
    const float top = a.y + a.h - t * (a.h - bar_h);
    m_list.AddRectFilled(pt({a.x + a.w - w - 3.0f * m_scale, top}), pt({a.x + a.w - 3.0f * m_scale, top - bar_h}),
                         IM_COL32(255, 255, 255, 90), w * 0.5f);
}

// The new rectangle is intersected with the current clip, so a nested clip can only narrow it.
// Each push needs its own pop_clip(), or what is drawn later stays clipped.
void ui_painter::push_clip(const rect_area& a) { m_list.PushClipRect(top_left(a), bottom_right(a), true); }

void ui_painter::pop_clip() { m_list.PopClipRect(); }

}  // namespace lumetta
