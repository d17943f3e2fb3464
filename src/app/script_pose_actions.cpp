/*
 * Carries out the script lines that pose the model. The command name is checked first, so a line
 * meant for another handler leaves at once with handled false and error untouched; past that point
 * a false return means the line failed. The pose mode and its current pose are looked up afresh on
 * each call, so nothing is remembered between lines, and the word count is checked before the pose
 * is changed.
 */
#include "app/script_pose_actions.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "app/studio_app.h"
#include "character/girl_pose.h"
#include "character/ui_pose.h"
#include "core/text_forms.h"
#include "platform/scene/node.h"

namespace lumetta {

namespace {
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Wants exactly three words from `first` to the end. With `first` 1, "NAME 0 90 0" passes and a
// fifth word is refused. On false, out may already hold the numbers before the bad one.
bool parse_vec(const std::vector<std::string>& w, std::size_t first, glm::vec3& out) {
    if (w.size() != first + 3) return false;
    for (int i = 0; i < 3; ++i) {
        const auto v = parse_float(w[first + static_cast<std::size_t>(i)]);
        if (!v || !std::isfinite(*v)) return false;
        out[i] = *v;
    }
    return true;
}

ui_pose* pose_mode(studio_app& app) { return app.scene().root().get_in_children<ui_pose>(true); }
}  // namespace

bool run_pose_action(studio_app& app, const std::string& command, const std::string& rest, std::ostream& out,
                     std::string& error, bool& handled) {
    // Must hold every command tested below. read-joint has no test of its own and is whatever
    // remains at the end, so a name added here without a branch would run as read-joint.
    static const char* const names[] = {"pose", "joint", "turn", "reach", "hand", "mirror", "read-joint"};
    handled = false;
    for (const char* n : names) handled = handled || command == n;
    if (!handled) return false;

    ui_pose* mode = pose_mode(app);
    if (!mode) {
        error = "the scene has no pose mode";
        return false;
    }
    girl_pose* pose = mode->current_pose();
    if (!pose) {
        error = "the current model cannot be posed";
        return false;
    }
    const auto w = words(rest);
    const auto need_joint = [&](const std::string& name) {
        if (pose->has_joint(name)) return true;
        error = "the current model has no joint '" + name + "'";
        return false;
    };

    if (command == "pose") {
        if (w.size() != 1 || (w[0] != "on" && w[0] != "off")) {
            error = "pose wants on or off";
            return false;
        }
        mode->set_pose_mode(w[0] == "on");
        return true;
    }
    if (command == "joint") {
        if (w.size() != 1) {
            error = "joint wants a joint name";
            return false;
        }
        return need_joint(w[0]) && mode->select(w[0]);
    }
    if (command == "turn" || command == "reach") {
        glm::vec3 v{0.0f};
        if (w.empty() || !parse_vec(w, 1, v)) {
            error = command + " wants a name and three numbers";
            return false;
        }
        if (command == "turn") return need_joint(w[0]) && pose->turn(w[0], v);
        // An effector name is not put through need_joint; reach itself decides whether the model
        // has it.
        if (!pose->reach(w[0], v)) {
            error = "the current model cannot reach with '" + w[0] + "'";
            return false;
        }
        return true;
    }
    if (command == "hand") {
        if (w.size() != 2 || (w[0] != "left" && w[0] != "right")) {
            error = "hand wants left or right and a shape";
            return false;
        }
        const hand_side side = w[0] == "left" ? hand_side::left : hand_side::right;
        // Checked before the shape, so a model without that hand is reported as lacking the joint,
        // not the shape. need_joint is called again only to fill in the error, and returns false.
        if (!pose->has_joint(side == hand_side::left ? "hand_L" : "hand_R")) return need_joint(side == hand_side::left ? "hand_L" : "hand_R");
        if (!pose->set_hand_preset(side, w[1])) {
            error = "no hand shape '" + w[1] + "'";
            return false;
        }
        return true;
    }
    if (command == "mirror") {
        if (w.size() != 1) {
            error = "mirror wants left-to-right, right-to-left or flip";
            return false;
        }
        if (w[0] == "left-to-right") pose->mirror(mirror_mode::left_to_right);
        else if (w[0] == "right-to-left") pose->mirror(mirror_mode::right_to_left);
        else if (w[0] == "flip") pose->mirror(mirror_mode::flip);
        else {
            error = "mirror wants left-to-right, right-to-left or flip";
            return false;
        }
        return true;
    }
    // read-joint
    if (w.size() != 1) {
        error = "read-joint wants a joint name";
        return false;
    }
    // Has to come before joint(), whose result is dereferenced without a test.
    if (!need_joint(w[0])) return false;
    const glm::vec3 p = pose->joint(w[0])->world_position();
    const glm::vec3 a = pose->joint_angles(w[0]);
    char line[256];
    std::snprintf(line, sizeof line, "%.6f %.6f %.6f %.6f %.6f %.6f\n", p.x, p.y, p.z, a.x, a.y, a.z);
    out << line;
    out.flush();
    return true;
}

}  // namespace lumetta
