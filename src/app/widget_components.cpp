// Scene-description kinds of the widgets: rect, ui_root, panel_order, image, label, button, slider,
// toggle, color_picker, joystick, layout, clear_placement, width_fit, text_entry, scroll_view.
#include "app/component_registry.h"
#include "platform/engine.h"
#include "platform/image_file.h"
#include "platform/ui/button.h"
#include "platform/ui/clear_placement.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/width_fit.h"

namespace lumetta {

namespace {

// The keys are applied in a fixed order and a later one wins: the placement at an anchor, then
// "fill", then the raw corners. A description that gives both "size" and "fill" therefore ends up
// stretched.
void configure_rect(rect& r, fields& f) {
    f.value("pivot", r.pivot);
    // Either a fixed size at an anchor point ("anchor", "pos", "size"), or a stretch over the
    // parent ("fill", with "inset" left, bottom, right, top), or the raw corners.
    if (f.has("size") || f.has("anchor") || f.has("pos")) {
        // One of the three keys is enough to come here; those left out take these values. With
        // "pos" alone the rect is 100 by 100, held at the middle of its parent and shifted by that
        // position.
        glm::vec2 anchor(0.5f), pos(0.0f), size(100.0f);
        f.value("anchor", anchor);
        f.value("pos", pos);
        f.value("size", size);
        r.place(anchor, pos, size);
    }
    bool fill = false;
    f.value("fill", fill);
    if (fill) {
        glm::vec4 inset(0.0f);
        f.value("inset", inset);
        // Insets count inward from each side, while the upper corner's offset counts from the
        // parent's top right, so right and top change sign. An inset of 10, 20, 30, 40 in a 400 by
        // 300 parent gives offsets (10, 20) and (-30, -40): the rect covers x 10 to 370 and y 20
        // to 260.
        r.stretch({0, 0}, {1, 1}, {inset.x, inset.y}, {-inset.z, -inset.w});
    }
    // Read last and straight into the rect, so a single raw corner can adjust what the placement
    // or the stretch has just set, leaving the other three as they are.
    f.value("anchor_min", r.anchor_min);
    f.value("anchor_max", r.anchor_max);
    f.value("offset_min", r.offset_min);
    f.value("offset_max", r.offset_max);
}

// The picker's own close button, made when the description gives none: a round "✕" at its top right.
void ensure_close_button(color_picker& p) {
    node& n = p.owner();
    // A "close" node that is already there is kept untouched, whatever its look, and a second call
    // adds no second button.
    if (n.find("close")) return;
    node* close = n.create_child("close");
    auto& r = close->add_component<rect>();
    // Pivot and anchor are both the top right corner, so the position is the gap between the two
    // corners: the button lies 10 units inside the picker's top and right edges and reaches 58
    // units in.
    r.pivot = {1.0f, 1.0f};
    r.place({1.0f, 1.0f}, {-10.0f, -10.0f}, {48.0f, 48.0f});
    auto& img = close->add_component<image>();
    img.color = {1.0f, 1.0f, 1.0f, 0.12f};
    // Half of the 48 unit side, which turns the square into a circle. A change of the size needs a
    // change here too.
    img.corner_radius = 24.0f;
    img.icon = "\xE2\x9C\x95";  // ✕
    img.icon_px = 24.0f;
    close->add_component<button>();
}

}  // namespace

// Ties each kind name to its component type and to the function that reads its fields. Where a key
// is read straight into the component, the component's own default is the starting value; where it
// goes through a local, the local's value is.
void register_widget_components(component_registry& r) {
    r.add<rect>("rect", configure_rect);
    r.add<ui_root>("ui_root", [](ui_root& u, fields& f) { f.value("reference_height_px", u.reference_height_px); });
    r.add<panel_order>("panel_order", [](panel_order& p, fields& f) {
        // "dialog" is shorthand for the dialog layer. An explicit "layer" is read after it and so
        // overrides it.
        bool dialog = false;
        f.value("dialog", dialog);
        if (dialog) p.layer = panel_order::dialog_layer;
        f.value("layer", p.layer);
    });
    r.add<image>("image", [](image& i, fields& f) {
        f.value("color", i.color);
        f.value("corner_radius", i.corner_radius);
        f.value("icon", i.icon);
        f.value("icon_color", i.icon_color);
        f.value("icon_px", i.icon_px);
        f.value("outline_color", i.outline_color);
        f.value("outline_width", i.outline_width);
        f.value("raycast_target", i.raycast_target);
        // The image keeps the loaded picture, not the path, so the name is resolved and the file
        // loaded here. A name that does not resolve and a file that does not load are reported
        // separately, the second with the loader's reason.
        std::string texture;
        f.value("texture", texture);
        if (!texture.empty()) {
            std::string why;
            auto file = f.services().resources.resolve(texture);
            if (!file) f.error("texture '" + texture + "' not found");
            else if (!(i.texture = load_image_file(*file, why))) f.error("texture '" + texture + "': " + why);
        }
    });
    r.add<label>("label", [](label& l, fields& f) {
        f.value("text", l.text);
        f.value("color", l.color);
        f.value("font_px", l.font_px);
        f.value("wrap", l.wrap);
        // A missing key counts as "center". An unknown word is reported and leaves the label's
        // alignment as it was.
        std::string align;
        f.value("align", align);
        if (align == "left") l.align = text_align::left;
        else if (align == "right") l.align = text_align::right;
        else if (align == "center" || align.empty()) l.align = text_align::center;
        else f.error("align '" + align + "' is not left, center or right");
    });
    r.add<button>("button", [](button& b, fields& f) { f.value("interactable", b.interactable); });
    r.add<slider>("slider", [](slider& s, fields& f) {
        // Starts from the slider's present range and value, so a description that gives only "max"
        // keeps the other two.
        float lo = s.min_value(), hi = s.max_value(), v = s.value();
        f.value("min", lo);
        f.value("max", hi);
        f.value("value", v);
        f.value("whole_numbers", s.whole_numbers);
        f.value("interactable", s.interactable);
        std::string direction;
        f.value("direction", direction);
        if (direction == "vertical" || direction == "bottom_to_top") s.direction = slider_direction::bottom_to_top;
        else if (direction == "top_to_bottom") s.direction = slider_direction::top_to_bottom;
        else if (direction == "horizontal" || direction == "left_to_right" || direction.empty())
            s.direction = slider_direction::left_to_right;
        else
            f.error("direction '" + direction +
                    "' is not horizontal (left_to_right), vertical (bottom_to_top) or top_to_bottom");
        f.value("spring_rest", s.spring_rest);
        // The range goes in before the value, and both after "whole_numbers", so the value is set
        // on a slider that already has its final limits and not the default ones.
        s.set_range(lo, hi);
        s.set_value_silently(v);
    });
    r.add<toggle>("toggle", [](toggle& t, fields& f) {
        // Without the key the toggle is set to off, whatever state the component came with.
        bool on = false;
        f.value("on", on);
        t.set_on_silently(on);
        f.value("interactable", t.interactable);
    });
    r.add<color_picker>("color_picker", [](color_picker& p, fields& f) {
        // Opaque white when the description names no colour.
        glm::vec4 c(1.0f);
        f.value("color", c);
        p.set_color_silently(c);
        ensure_close_button(p);
    });
    r.add<joystick>("joystick", [](joystick& j, fields& f) {
        f.value("travel", j.travel);
        f.value("dead_zone", j.dead_zone);
    });
    r.add<layout>("layout", [](layout& l, fields& f) {
        std::string kind;
        f.value("kind", kind);
        if (kind == "horizontal") l.kind = layout_kind::horizontal;
        else if (kind == "grid") l.kind = layout_kind::grid;
        else if (kind == "vertical" || kind.empty()) l.kind = layout_kind::vertical;
        else f.error("kind '" + kind + "' is not vertical, horizontal or grid");
        f.value("spacing", l.spacing);
        f.value("padding", l.padding);
        f.value("stretch_cross", l.stretch_cross);
        f.value("fit_content", l.fit_content);
        f.value("cell_size", l.cell_size);
    });
    r.add<clear_placement>("clear_placement", [](clear_placement& c, fields& f) {
        f.node_ref("box", c.box);
        f.node_ref("scrim", c.scrim, false);
        f.value("min_size", c.min_size);
        f.value("gap", c.gap);
        f.value("fill", c.fill);
        f.value("avoid_below_layer", c.avoid_below_layer);
        f.value("close_blockers", c.close_blockers);
    });
    r.add<width_fit>("width_fit", [](width_fit& w, fields& f) { f.value("margin", w.margin_units); });
    r.add<text_entry>("text_entry", [](text_entry& e, fields& f) {
        f.value("placeholder", e.placeholder);
        // Read as a signed number because the field is unsigned: -5 becomes 0 here, where a plain
        // conversion would wrap round to a huge limit.
        int max_cp = static_cast<int>(e.max_code_points);
        f.value("max_code_points", max_cp);
        e.max_code_points = static_cast<std::size_t>(std::max(0, max_cp));
        f.value("text_color", e.text_color);
        f.value("font_px", e.font_px);
        f.component_ref("text_label", e.text_label, false);
        std::string text;
        f.value("text", text);
        // Set after the limit and the label reference have been read, so set_text runs on a
        // configured entry. An empty text makes no call at all.
        if (!text.empty()) e.set_text(text);
    });
    r.add<scroll_view>("scroll_view", [](scroll_view& s, fields& f) { f.node_ref("content", s.content, false); });
}

}  // namespace lumetta
