#include "app/script_read.h"

#include "app/studio_app.h"
#include "core/slider_label.h"
#include "core/text_forms.h"
#include "platform/scene/node.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_event_system.h"

namespace lumetta {

namespace {

// The first shown label at or below n, depth first: a row's caption.
const label* first_label(const node& n) {
    if (!n.active_self()) return nullptr;
    if (const label* l = n.get<label>()) return l;
    for (const auto& child : n.children())
        if (const label* l = first_label(*child)) return l;
    return nullptr;
}

std::string describe_slider(const slider& s) {
    std::string line = "slider " + format_float(s.value());
    const slider_label* readout = s.owner().get<slider_label>();
    if (readout && readout->sliderValue) line += " | " + readout->sliderValue->text;
    return line;
}

std::string describe_list(const node& container) {
    std::string line = "list";
    bool first = true;
    for (const auto& row : container.children()) {
        if (!row->active_self()) continue;  // row templates and hidden rows are not on the screen
        const label* l = first_label(*row);
        line += first ? " " : " | ";
        line += l ? l->text : row->name();
        first = false;
    }
    return line;
}

// What the node itself holds, by the first kind that fits; empty when none does.
std::string describe_own(const node& n) {
    if (const slider* s = n.get<slider>()) return describe_slider(*s);
    if (const toggle* t = n.get<toggle>()) return std::string("toggle ") + (t->is_on() ? "on" : "off");
    if (n.get<layout>()) return describe_list(n);
    if (const label* l = n.get<label>()) return "label " + l->text;
    // A swatch: a plain coloured rectangle with no text of its own (a button's face has its caption).
    if (const image* i = n.get<image>(); i && i->icon.empty() && !i->texture && !first_label(n))
        return "color " + format_color(i->color);
    return "";
}

// Depth first through the shown descendants: a path may name a row whose control lies below it
// (a button and its caption, a section and its switch).
std::string describe_below(const node& n) {
    for (const auto& child : n.children()) {
        if (!child->active_self()) continue;
        std::string line = describe_own(*child);
        if (line.empty()) line = describe_below(*child);
        if (!line.empty()) return line;
    }
    return "";
}

}  // namespace

std::string describe_control(const node& control) {
    std::string line = describe_own(control);
    return line.empty() ? describe_below(control) : line;
}

bool read_control(studio_app& app, const std::string& path, std::string& line, std::string& error) {
    node* n = app.ui_events().find_control(path, error);
    if (!n) return false;
    line = describe_control(*n);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';  // one line per read, whatever a wrapped label holds
    if (line.empty()) {
        error = "'" + path + "' shows no value or text to read";
        return false;
    }
    return true;
}

}  // namespace lumetta
