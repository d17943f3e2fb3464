/*
 * Holds a range of Euler angles per joint, read from JSON, and fits angles or whole rotations into
 * it. Rotations are judged by both of their Euler triples, because one may lie inside the range
 * while the other is far outside. A joint without an entry gets the default range.
 */
#include "character/joint_limits.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/scene/node.h"

namespace lumetta {

namespace {
float wrap_deg(float a) {
    // The result lies above -180 and up to 180: 270 becomes -90, and -180 becomes 180.
    a = std::fmod(a, 360.0f);
    if (a <= -180.0f) a += 360.0f;
    if (a > 180.0f) a -= 360.0f;
    return a;
}

float outside_by(const angle_range& r, const glm::vec3& e) {
    float sum = 0.0f;
    // Adds up the degrees outside over the three axes: 25 against -10..10 counts 15.
    for (int i = 0; i < 3; ++i) sum += std::max(0.0f, r.min_deg[i] - e[i]) + std::max(0.0f, e[i] - r.max_deg[i]);
    return sum;
}
}  // namespace

bool joint_limits::parse(const std::string& json_text, std::string& error) {
    m_ranges.clear();
    const auto doc = nlohmann::json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("joints") || !doc["joints"].is_object()) {
        error = "the joint limit table is not a JSON object with \"joints\"";
        return false;
    }
    // Collected aside, so a bad entry leaves an empty table instead of half of one; the old ranges
    // are gone by then.
    std::map<std::string, angle_range> read;
    for (const auto& [name, axes] : doc["joints"].items()) {
        angle_range r;
        const char* keys[3] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            const auto it = axes.is_object() ? axes.find(keys[i]) : axes.end();
            if (it == axes.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
                !(*it)[1].is_number() || (*it)[0].get<float>() > (*it)[1].get<float>()) {
                error = "joint limit of " + name + " needs \"" + keys[i] + "\": [min, max] with min <= max";
                return false;
            }
            r.min_deg[i] = (*it)[0].get<float>();
            r.max_deg[i] = (*it)[1].get<float>();
        }
        read[name] = r;
    }
    m_ranges = std::move(read);
    return true;
}

angle_range joint_limits::range(const std::string& joint) const {
    const auto it = m_ranges.find(joint);
    return it == m_ranges.end() ? angle_range{} : it->second;
}

glm::vec3 joint_limits::clamp(const std::string& joint, const glm::vec3& e) const {
    const angle_range r = range(joint);
    return glm::clamp(e, r.min_deg, r.max_deg);
}

namespace {
// The two Euler triples of one rotation: qY(y + 180) qX(180 - x) qZ(z + 180) is the same as qY(y) qX(x) qZ(z).
std::pair<glm::vec3, glm::vec3> both_triples(const glm::quat& q) {
    const glm::vec3 a = quat_to_euler_deg(q);
    return {a, glm::vec3(wrap_deg(180.0f - a.x), wrap_deg(a.y + 180.0f), wrap_deg(a.z + 180.0f))};
}
}  // namespace

glm::vec3 joint_limits::euler_within(const std::string& joint, const glm::quat& q) const {
    const auto [a, b] = both_triples(q);
    const angle_range r = range(joint);
    // For x 0..150 with y and z fixed at 0, (60, 180, 180) is 360 degrees outside, but its twin
    // (120, 0, 0) fits and is taken. A tie keeps the first.
    return clamp(joint, outside_by(r, b) < outside_by(r, a) ? b : a);
}

float joint_limits::excess(const std::string& joint, const glm::quat& q) const {
    const auto [a, b] = both_triples(q);
    const angle_range r = range(joint);
    // Zero therefore means that euler_within() has nothing to clamp.
    return std::min(outside_by(r, a), outside_by(r, b));
}

bool joint_limits::within(const std::string& joint, const glm::vec3& e, float tolerance_deg) const {
    const angle_range r = range(joint);
    for (int i = 0; i < 3; ++i)
        if (e[i] < r.min_deg[i] - tolerance_deg || e[i] > r.max_deg[i] + tolerance_deg) return false;
    return true;
}

}  // namespace lumetta
