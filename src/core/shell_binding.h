// How every panel finds its controls: a control of a kind by its path below the panel. A missing
// control is logged in one shape, naming the panel and the path, and the caller gets null (the
// binding helpers take null and bind nothing), so a panel with a control left out still works.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {

class button;
class color_picker;
class image;
class label;
class scroll_view;
class slider;
class text_entry;
class toggle;

// The word the message uses for a kind of control.
template <class T>
constexpr const char* control_kind() {
    if constexpr (std::is_same_v<T, button>) return "button";
    else if constexpr (std::is_same_v<T, slider>) return "slider";
    else if constexpr (std::is_same_v<T, toggle>) return "toggle";
    else if constexpr (std::is_same_v<T, label>) return "text label";
    else if constexpr (std::is_same_v<T, image>) return "image";
    else if constexpr (std::is_same_v<T, color_picker>) return "colour picker";
    else if constexpr (std::is_same_v<T, scroll_view>) return "scroll list";
    else if constexpr (std::is_same_v<T, text_entry>) return "entry field";
    else return "control";
}

// "panel 'ui/cam_panel': no slider at 'Content/List/fov/value'"
inline void report_missing_control(const node& panel, std::string_view path, const char* kind) {
    panel.scene().log().error("panel '" + panel.path() + "': no " + kind + " at '" + std::string(path) + "'");
}

template <class T>
T* control_at(const node& panel, std::string_view path) {
    node* n = panel.find(path);
    T* c = n ? n->get<T>() : nullptr;
    if (!c) report_missing_control(panel, path, control_kind<T>());
    return c;
}

// A part of a panel that is not a control (a row template, a group to show or hide), the same way.
inline node* part_at(const node& panel, std::string_view path) {
    node* n = panel.find(path);
    if (!n) report_missing_control(panel, path, "part");
    return n;
}

}  // namespace lumetta
