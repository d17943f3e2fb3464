#include "app/script_ui_actions.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "app/studio_app.h"
#include "platform/scene/node.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_root.h"

namespace lumetta {

namespace {

constexpr int drag_steps = 10;
constexpr int slide_steps = 5;
constexpr float frame_s = 1.0f / 60.0f;
// A key held longer than a minute is a typing slip, not a walk.
constexpr float max_key_s = 60.0f;

// Locale-independent number parsing: a script reads the same everywhere.
bool parse_float(const std::string& text, float& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    if (*first == '+') ++first;
    const auto r = std::from_chars(first, text.data() + text.size(), out);
    return r.ec == std::errc{} && r.ptr == text.data() + text.size() && std::isfinite(out);
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Points on the screen: X from 0 to the current width, Y from 0 to the current height, in pixels,
// as a finger can reach them.
bool parse_points(const std::string& rest, std::size_t count, glm::ivec2 screen, std::vector<float>& out,
                  std::string& error, const char* usage) {
    const auto w = words(rest);
    out.assign(count, 0.0f);
    bool ok = w.size() == count;
    for (std::size_t i = 0; ok && i < count; ++i) {
        const float limit = static_cast<float>(i % 2 == 0 ? screen.x : screen.y);
        ok = parse_float(w[i], out[i]) && out[i] >= 0.0f && out[i] <= limit;
    }
    if (!ok)
        error = std::string(usage) + ", X from 0 to " + std::to_string(screen.x) + " and Y from 0 to " +
                std::to_string(screen.y);
    return ok;
}

std::string trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Runs frames one by one, stopping early when the studio asked to quit.
void run_frames(studio_app& app, int n) {
    for (int i = 0; i < n && !app.services().quit_requested(); ++i) app.frame(frame_s);
}

// The node, or its shown descendant, that holds a T (a path may name a row whose switch is below it).
template <class T>
T* control_of(node& n) {
    if (T* t = n.get<T>()) return t;
    return n.get_in_children<T>();
}

bool press_at_centre(studio_app& app, node& control, const std::string& path, std::string& error) {
    ui_event_system& events = app.ui_events();
    scroll_into_view(control);  // a finger scrolls a long list to reach what lies below
    const glm::vec2 centre = ui_area_screen(control).center();
    const std::string cover = events.describe_cover(control, centre);
    if (!cover.empty()) {
        error = "'" + path + "' is " + cover;
        return false;
    }
    events.pointer_down(centre, 1);
    events.pointer_up(centre);
    return true;
}

}  // namespace

bool run_ui_action(studio_app& app, const std::string& command, const std::string& rest, std::string& error,
                   bool& handled) {
    handled = true;
    ui_event_system& events = app.ui_events();

    if (command == "press" || command == "toggle") {
        const std::string path = trimmed(rest);
        node* n = events.find_control(path, error);
        if (!n) return false;
        if (command == "toggle") {
            toggle* t = control_of<toggle>(*n);
            if (!t) {
                error = "'" + path + "' is not a toggle switch";
                return false;
            }
            n = &t->owner();
        }
        return press_at_centre(app, *n, path, error);
    }

    if (command == "slide") {
        // VALUE is the last word; the path before it may hold spaces.
        const std::string line = trimmed(rest);
        const auto cut = line.find_last_of(" \t");
        float value = 0.0f;
        if (cut == std::string::npos || !parse_float(line.substr(cut + 1), value)) {
            error = "slide wants a control path and a value";
            return false;
        }
        const std::string path = trimmed(line.substr(0, cut));
        node* n = events.find_control(path, error);
        if (!n) return false;
        slider* s = control_of<slider>(*n);
        if (!s) {
            error = "'" + path + "' is not a slider";
            return false;
        }
        scroll_into_view(s->owner());
        const glm::vec2 knob = s->knob_screen_position();
        const std::string cover = events.describe_cover(s->owner(), knob);
        if (!cover.empty()) {
            error = "the knob of '" + path + "' is " + cover;
            return false;
        }
        // As a finger would: grab the knob, move it in a few steps, and land exactly on the value.
        const std::uint64_t id = s->owner().id();
        const glm::vec2 goal = s->screen_position_of(value);
        events.pointer_down(knob, 1);
        run_frames(app, 1);
        for (int i = 1; i <= slide_steps; ++i) {
            events.pointer_move(knob + (goal - knob) * (static_cast<float>(i) / slide_steps));
            run_frames(app, 1);
        }
        // Pixels can't hold every value: the last step sets it exactly, as the drag's own change.
        if (node* still = app.scene().find_node(id); still && still->active_in_hierarchy() && s->dragging())
            s->set_value(value);
        events.pointer_up(goal);
        return true;
    }

    if (command == "tap") {
        std::vector<float> v;
        if (!parse_points(rest, 2, app.services().screen.resolution(), v, error, "tap wants X Y")) return false;
        events.pointer_down({v[0], v[1]}, 1);
        events.pointer_up({v[0], v[1]});
        return true;
    }

    if (command == "drag") {
        std::vector<float> v;
        if (!parse_points(rest, 4, app.services().screen.resolution(), v, error, "drag wants X0 Y0 X1 Y1"))
            return false;
        const glm::vec2 from(v[0], v[1]), to(v[2], v[3]);
        events.pointer_down(from, 1);
        // Ten steps over ten frames; the release comes with the frame after the line.
        for (int i = 1; i <= drag_steps; ++i) {
            events.pointer_move(from + (to - from) * (static_cast<float>(i) / drag_steps));
            run_frames(app, 1);
        }
        events.pointer_up(to);
        return true;
    }

    if (command == "key") {
        const auto w = words(rest);
        float seconds = 0.0f;
        bool letters = w.size() == 2 && !w[0].empty();
        for (char c : letters ? w[0] : std::string()) letters = letters && std::isalpha(static_cast<unsigned char>(c));
        if (!letters || !parse_float(w[1], seconds) || seconds < 0.0f || seconds > max_key_s) {
            error = "key wants letters and seconds from 0 to " + std::to_string(static_cast<int>(max_key_s)) +
                    " (key WD 0.5)";
            return false;
        }
        for (char c : w[0]) events.key_down(c);
        run_frames(app, std::max(1, static_cast<int>(std::lround(seconds / frame_s))));
        for (char c : w[0]) events.key_up(c);
        return true;
    }

    if (command == "type") {
        if (!events.focused_entry()) {
            error = "no text entry has the focus (press one first)";
            return false;
        }
        events.text_input(rest);
        return true;
    }

    handled = false;
    return false;
}

}  // namespace lumetta
