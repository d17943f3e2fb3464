/*
 * Draws the UI's named icons as strokes and dots straight into an ImGui draw list, so they need no
 * glyph or texture of their own. draw_vector_icon() sets up a pen with the centre, size, colour
 * and stroke width, then picks the shapes by name. Coordinates are fractions of the icon's size
 * and become pixels inside the pen, so each icon scales as a whole. Only the stroke width has a
 * lower limit in pixels.
 */
#include "platform/ui_render/ui_icons.h"

#include <cmath>
#include <initializer_list>

namespace lumetta {

namespace {
constexpr float pi = 3.14159265f;

// Draws in a box of side 1 centred on the icon, y down, so shapes read as they are written.
struct pen {
    // A reference: the pen must not outlive the draw list it was given.
    ImDrawList& l;
    ImVec2 c;
    float s;
    ImU32 col;
    // Stroke width in pixels, not a fraction of the box like the coordinates.
    float w;
    // Box to pixels: with centre (100, 50) and size 40, the point (0.25, -0.5) lands at (110, 30).
    ImVec2 p(float x, float y) const { return {c.x + x * s, c.y + y * s}; }
    void line(float x0, float y0, float x1, float y1) const { l.AddLine(p(x0, y0), p(x1, y1), col, w); }
    // PathStroke empties the list's path when it has drawn, so the next shape starts fresh.
    void poly(std::initializer_list<ImVec2> pts, bool closed = false) const {
        for (const ImVec2& q : pts) l.PathLineTo(p(q.x, q.y));
        l.PathStroke(col, closed ? ImDrawFlags_Closed : 0, w);
    }
    void circle(float x, float y, float r) const { l.AddCircle(p(x, y), r * s, col, 32, w); }
    void dot(float x, float y, float r) const { l.AddCircleFilled(p(x, y), r * s, col, 20); }
    // Angles are radians from the right-hand side and run clockwise on screen, because y points
    // down: pi to 2 * pi is the upper half of a circle.
    void arc(float x, float y, float r, float a0, float a1) const {
        l.PathArcTo(p(x, y), r * s, a0, a1, 32);
        l.PathStroke(col, 0, w);
    }
    void box(float x0, float y0, float x1, float y1, float round) const { l.AddRect(p(x0, y0), p(x1, y1), col, round * s, 0, w); }
    // (x, y) is the tip and (dx, dy) the way it points; only the direction counts, since len sets
    // the stroke length. For the save arrow, tip (0, 0.12) pointing down with len 0.22, the
    // strokes end near (0.14, -0.05) and (-0.14, -0.05).
    void arrow_head(float x, float y, float dx, float dy, float len) const {
        // Two strokes back from the tip at +-40 degrees of the reversed direction.
        const float back = std::atan2(-dy, -dx);
        for (float a : {back + 0.7f, back - 0.7f}) line(x, y, x + std::cos(a) * len, y + std::sin(a) * len);
    }
};
}  // namespace

bool draw_vector_icon(ImDrawList& list, std::string_view name, ImVec2 centre, float size, ImU32 color) {
    // The stroke is 7.5% of the size but at least 1.5 pixels, so small icons stay legible. The two
    // meet at size 20; at 40 the stroke is 3 pixels.
    const pen d{list, centre, size, color, std::max(1.5f, size * 0.075f)};
    if (name == "camera") {
        d.poly({{-0.44f, -0.2f}, {-0.2f, -0.2f}, {-0.12f, -0.33f}, {0.12f, -0.33f}, {0.2f, -0.2f}, {0.44f, -0.2f},
                {0.44f, 0.32f}, {-0.44f, 0.32f}},
               true);
        d.circle(0.0f, 0.05f, 0.16f);
    } else if (name == "model") {
        d.circle(0.0f, -0.2f, 0.15f);
        // Shoulders: the upper half of a circle centred low in the box, its top at y 0.08, just
        // below the head.
        d.arc(0.0f, 0.42f, 0.34f, pi, 2 * pi);
    } else if (name == "pose") {
        d.dot(0.0f, -0.36f, 0.09f);
        d.poly({{-0.34f, -0.3f}, {-0.12f, -0.12f}, {0.12f, -0.12f}, {0.34f, -0.3f}});
        d.poly({{-0.08f, -0.12f}, {-0.06f, 0.12f}, {-0.2f, 0.42f}});
        d.poly({{0.08f, -0.12f}, {0.06f, 0.12f}, {0.2f, 0.42f}});
    } else if (name == "face") {
        d.circle(0.0f, 0.0f, 0.42f);
        d.dot(-0.15f, -0.1f, 0.05f);
        d.dot(0.15f, -0.1f, 0.05f);
        // The mouth is a part of the lower half circle, from 36 to 144 degrees, which curves
        // upward at both ends.
        d.arc(0.0f, 0.02f, 0.22f, 0.2f * pi, 0.8f * pi);
    } else if (name == "light") {
        const float a = 0.62f;
        // The bulb is a circle left open at the bottom, by the angle a on either side of straight
        // down (0.5 * pi).
        d.arc(0.0f, -0.1f, 0.28f, pi * 0.5f + a, pi * 2.5f - a);
        // The open ends of that arc, about (0.16, 0.13) and its mirror image. The lines below
        // start there, so changing a or the radius 0.28 in one place only would tear the neck off
        // the bulb.
        const float ex = std::sin(a) * 0.28f, ey = -0.1f + std::cos(a) * 0.28f;
        d.line(-ex, ey, -0.11f, 0.27f);
        d.line(ex, ey, 0.11f, 0.27f);
        d.line(-0.13f, 0.29f, 0.13f, 0.29f);
        d.line(-0.08f, 0.41f, 0.08f, 0.41f);
    } else if (name == "backdrop") {
        d.box(-0.44f, -0.34f, 0.44f, 0.34f, 0.06f);
        d.poly({{-0.36f, 0.26f}, {-0.1f, -0.04f}, {0.08f, 0.14f}, {0.2f, 0.04f}, {0.36f, 0.26f}});
        d.dot(0.18f, -0.15f, 0.07f);
    } else if (name == "photo") {
        d.circle(0.0f, 0.0f, 0.42f);
        d.dot(0.0f, 0.0f, 0.3f);
    } else if (name == "save" || name == "load") {
        // save: an arrow down into a tray; load: out of it.
        if (name == "save") {
            d.line(0.0f, -0.42f, 0.0f, 0.12f);
            d.arrow_head(0.0f, 0.12f, 0.0f, 1.0f, 0.22f);
        } else {
            d.line(0.0f, 0.12f, 0.0f, -0.42f);
            d.arrow_head(0.0f, -0.42f, 0.0f, -1.0f, 0.22f);
        }
        d.poly({{-0.4f, 0.08f}, {-0.4f, 0.38f}, {0.4f, 0.38f}, {0.4f, 0.08f}});
    } else if (name == "debug") {
        d.box(-0.44f, -0.34f, 0.44f, 0.34f, 0.08f);
        d.poly({{-0.24f, -0.12f}, {-0.08f, 0.0f}, {-0.24f, 0.12f}});
        d.line(0.02f, 0.14f, 0.24f, 0.14f);
    } else if (name == "close") {
        d.line(-0.3f, -0.3f, 0.3f, 0.3f);
        d.line(-0.3f, 0.3f, 0.3f, -0.3f);
    } else if (name == "plus" || name == "minus") {
        d.line(-0.34f, 0.0f, 0.34f, 0.0f);
        if (name == "plus") d.line(0.0f, -0.34f, 0.0f, 0.34f);
    } else if (name == "check") {
        d.poly({{-0.34f, 0.02f}, {-0.1f, 0.26f}, {0.36f, -0.24f}});
    } else if (name == "trash") {
        d.line(-0.38f, -0.26f, 0.38f, -0.26f);
        d.poly({{-0.12f, -0.26f}, {-0.1f, -0.38f}, {0.1f, -0.38f}, {0.12f, -0.26f}});
        d.poly({{-0.28f, -0.26f}, {-0.22f, 0.4f}, {0.22f, 0.4f}, {0.28f, -0.26f}});
        d.line(-0.07f, -0.1f, -0.06f, 0.26f);
        d.line(0.07f, -0.1f, 0.06f, 0.26f);
    } else if (name == "back" || name == "next" || name == "up" || name == "down") {
        // One chevron serves each pair, mirrored by the sign: the tip of "next" is at x 0.16, that
        // of "back" at -0.16. "up" and "down" do the same along y.
        const float k = name == "back" || name == "up" ? -1.0f : 1.0f;
        if (name == "back" || name == "next") d.poly({{-0.12f * k, -0.3f}, {0.16f * k, 0.0f}, {-0.12f * k, 0.3f}});
        else d.poly({{-0.3f, -0.12f * k}, {0.0f, 0.16f * k}, {0.3f, -0.12f * k}});
    } else if (name == "reset") {
        d.arc(0.0f, 0.0f, 0.34f, -0.35f * pi, 1.25f * pi);
        const float a = -0.35f * pi;
        d.arrow_head(std::cos(a) * 0.34f, std::sin(a) * 0.34f, -std::sin(a), std::cos(a), 0.2f);
    } else if (name == "undo" || name == "redo") {
        // A hook over the top, its arrow pointing down at the side it turns back to.
        const float k = name == "undo" ? 1.0f : -1.0f;
        // k mirrors the whole hook. For undo the straight end stands at x 0.34 and the arrow at
        // -0.26; for redo the signs swap. The arc itself needs no mirroring, being a symmetric
        // upper half circle around cx.
        const float cx = 0.04f * k, cy = 0.1f, r = 0.3f;
        d.arc(cx, cy, r, -pi, 0.0f);
        d.line(cx + r * k, cy, cx + r * k, cy + 0.22f);
        d.arrow_head(cx - r * k, cy + 0.02f, 0.0f, 1.0f, 0.18f);
    } else if (name == "list") {
        for (float y : {-0.26f, 0.0f, 0.26f}) {
            d.dot(-0.34f, y, 0.05f);
            d.line(-0.18f, y, 0.38f, y);
        }
    } else if (name == "move") {
        d.line(-0.42f, 0.0f, 0.42f, 0.0f);
        d.line(0.0f, -0.42f, 0.0f, 0.42f);
        d.arrow_head(0.42f, 0.0f, 1, 0, 0.14f);
        d.arrow_head(-0.42f, 0.0f, -1, 0, 0.14f);
        d.arrow_head(0.0f, 0.42f, 0, 1, 0.14f);
        d.arrow_head(0.0f, -0.42f, 0, -1, 0.14f);
    } else if (name == "adjust") {
        // Paired by index: ys places a slider's line and xs the knob on it.
        const float ys[] = {-0.28f, 0.0f, 0.28f}, xs[] = {0.14f, -0.16f, 0.06f};
        for (int i = 0; i < 3; ++i) {
            d.line(-0.4f, ys[i], 0.4f, ys[i]);
            list.AddCircleFilled(d.p(xs[i], ys[i]), 0.09f * size, color, 20);
        }
    } else if (name == "eye") {
        // Two shallow arcs form the lids, with centres 0.32 below and above the middle and radius
        // 0.5. The upper one peaks at y -0.18, and both end at x 0.35 either side, about 0.07
        // apart in height, so the corners almost close.
        d.arc(0.0f, 0.32f, 0.5f, 1.25f * pi, 1.75f * pi);
        d.arc(0.0f, -0.32f, 0.5f, 0.25f * pi, 0.75f * pi);
        d.dot(0.0f, 0.0f, 0.12f);
    } else {
        // An unknown name leaves the draw list untouched, so the caller is free to show something
        // else.
        return false;
    }
    return true;
}

}  // namespace lumetta
