/*
 * Plays animation clips on scene nodes, cross-fading from one state to the next. add_state ties
 * each usable clip channel to a track, one per node and path, which the states share and which
 * holds the rest value seen when it was made. evaluate moves the clocks on, samples the current
 * state and, during a fade, the previous one into per-track buffers, blends them and writes the
 * result to the nodes. set_trigger only switches states; the nodes change at the next evaluate.
 * write_still poses the nodes without touching the playback clocks.
 */
#include "platform/model/animator.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/scene/node.h"
#include "platform/scene/render_components.h"

namespace lumetta {

namespace {

// glm's quaternion constructor takes w first, while the vectors here keep it last.
glm::quat to_quat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }
glm::vec4 to_vec4(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

glm::vec4 blend_value(anim_path path, const glm::vec4& a, const glm::vec4& b, float t) {
    if (path == anim_path::rotation) return to_vec4(glm::normalize(glm::slerp(to_quat(a), to_quat(b), t)));
    return glm::mix(a, b, t);
}

// The key pair around time t: k0 <= t < k1 (both the same key before the first or after the last).
void bracket(const std::vector<float>& times, float t, std::size_t& k0, std::size_t& k1, float& u) {
    u = 0.0f;
    if (t <= times.front()) {
        k0 = k1 = 0;
        return;
    }
    if (t >= times.back()) {
        k0 = k1 = times.size() - 1;
        return;
    }
    // For times {0, 1, 3} and t = 2, upper_bound finds index 2, so k0 = 1, k1 = 2 and u = (2 - 1)
    // / (3 - 1) = 0.5. times must be ascending and not empty. The early returns keep k1 inside the
    // array, and times[k1] > t >= times[k0] keeps the divisor above zero even with repeated keys.
    k1 = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    k0 = k1 - 1;
    u = (t - times[k0]) / (times[k1] - times[k0]);
}

}  // namespace

int animator::state_index(const std::string& name) const {
    for (std::size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].clip->name == name) return static_cast<int>(i);
    return -1;
}

const std::string& animator::state_name(int i) const {
    static const std::string none;
    return i >= 0 && i < state_count() ? m_states[static_cast<std::size_t>(i)].clip->name : none;
}

// The rest value is read from the node when the track is first needed, so add states before
// anything has posed the nodes; later states reuse the track and its rest.
int animator::track_for(node* target, anim_path path) {
    for (std::size_t i = 0; i < m_tracks.size(); ++i)
        if (m_tracks[i].target == target && m_tracks[i].path == path) return static_cast<int>(i);
    track t;
    t.target = target;
    t.path = path;
    switch (path) {
        case anim_path::translation: t.rest = glm::vec4(target->local_position(), 0.0f); break;
        case anim_path::rotation: t.rest = to_vec4(target->local_rotation()); break;
        case anim_path::scale: t.rest = glm::vec4(target->local_scale(), 0.0f); break;
        case anim_path::weights:
            if (auto* mesh = target->get<skinned_mesh>()) t.rest_weights = mesh->weights();
            break;
    }
    m_tracks.push_back(std::move(t));
    return static_cast<int>(m_tracks.size()) - 1;
}

int animator::add_state(std::shared_ptr<const anim_clip> clip, const std::vector<node*>& nodes) {
    state s;
    for (const anim_channel& ch : clip->channels) {
        node* target = ch.node >= 0 && static_cast<std::size_t>(ch.node) < nodes.size() ? nodes[static_cast<std::size_t>(ch.node)] : nullptr;
        const bool usable = target && !ch.times.empty() &&
                            (ch.path == anim_path::weights ? ch.weights.size() == ch.times.size() * static_cast<std::size_t>(ch.target_count)
                                                           : ch.values.size() == ch.times.size());
        // Unusable channels get -1 instead of being left out, so channel_track stays parallel to
        // clip->channels as sample_state expects.
        s.channel_track.push_back(usable ? track_for(target, ch.path) : -1);
    }
    s.clip = std::move(clip);
    m_states.push_back(std::move(s));
    return static_cast<int>(m_states.size()) - 1;
}

void animator::set_trigger(const std::string& name) {
    const int next = state_index(name);
    // Triggering the current state again does not restart it.
    if (next < 0 || next == m_current) return;
    // A zero fade switches at once, since evaluate divides by cross_fade_s while a previous state
    // is set.
    if (m_current >= 0 && cross_fade_s > 0.0f) {
        m_previous = m_current;
        m_previous_time_s = m_time_s;
        m_fade_elapsed_s = 0.0f;
    } else {
        m_previous = -1;
    }
    m_current = next;
    m_time_s = 0.0f;
}

// Entries of out whose animated flag is false may keep values from an earlier call, so check the
// flag before reading them.
void animator::sample_state(int state_index, float time_s, std::vector<sample>& out, std::vector<bool>& animated) const {
    out.resize(m_tracks.size());
    animated.assign(m_tracks.size(), false);
    const state& s = m_states[static_cast<std::size_t>(state_index)];
    for (std::size_t c = 0; c < s.clip->channels.size(); ++c) {
        const int ti = s.channel_track[c];
        if (ti < 0) continue;
        const anim_channel& ch = s.clip->channels[c];
        sample& dst = out[static_cast<std::size_t>(ti)];
        animated[static_cast<std::size_t>(ti)] = true;
        std::size_t k0, k1;
        float u;
        bracket(ch.times, time_s, k0, k1, u);
        // With u at 0 the value of k0 holds until the next key is reached.
        if (ch.step) u = 0.0f;
        if (ch.path == anim_path::weights) {
            const auto n = static_cast<std::size_t>(ch.target_count);
            dst.weights.resize(n);
            // The weights of key k start at k * n. They are scaled by 100 for the mesh: a mix of
            // 0.25 becomes 25.
            for (std::size_t i = 0; i < n; ++i)
                dst.weights[i] = 100.0f * glm::mix(ch.weights[k0 * n + i], ch.weights[k1 * n + i], u);
        } else {
            dst.value = blend_value(ch.path, ch.values[k0], ch.values[k1], u);
        }
    }
}

void animator::write(const track& t, const sample& s) const {
    switch (t.path) {
        case anim_path::translation: t.target->set_local_position(glm::vec3(s.value)); break;
        case anim_path::rotation: t.target->set_local_rotation(glm::normalize(to_quat(s.value))); break;
        case anim_path::scale: t.target->set_local_scale(glm::vec3(s.value)); break;
        case anim_path::weights:
            if (auto* mesh = t.target->get<skinned_mesh>())
                for (std::size_t i = 0; i < s.weights.size(); ++i) mesh->set_weight(static_cast<int>(i), s.weights[i]);
            break;
    }
}

void animator::evaluate(float dt_s) {
    if (m_current < 0) {
        if (default_state < 0 || default_state >= state_count()) return;
        m_current = default_state;
        m_time_s = 0.0f;
    }
    if (!std::isfinite(dt_s) || dt_s < 0.0f) dt_s = 0.0f;

    // Times stay inside their clips so a long session does not lose float precision.
    auto advance = [this](int state_index, float& time_s, float dt) {
        const float duration = m_states[static_cast<std::size_t>(state_index)].clip->duration_s;
        time_s += dt;
        // At duration 2, a time of 2.5 wraps to 0.5 and exactly 2 wraps to 0.
        if (duration > 0.0f && time_s >= duration) time_s = std::fmod(time_s, duration);
        if (duration <= 0.0f) time_s = 0.0f;
    };
    advance(m_current, m_time_s, dt_s);
    float t = 1.0f;
    if (m_previous >= 0) {
        advance(m_previous, m_previous_time_s, dt_s);
        m_fade_elapsed_s += dt_s;
        t = std::min(1.0f, m_fade_elapsed_s / cross_fade_s);
    }

    sample_state(m_current, m_time_s, m_to, m_to_set);
    if (m_previous < 0) {
        // Outside a fade, tracks this state does not animate are left as they are.
        for (std::size_t i = 0; i < m_tracks.size(); ++i)
            if (m_to_set[i]) write(m_tracks[i], m_to[i]);
        return;
    }
    sample_state(m_previous, m_previous_time_s, m_from, m_from_set);
    sample blended;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        if (!m_to_set[i] && !m_from_set[i]) continue;
        const track& tr = m_tracks[i];
        if (tr.path == anim_path::weights) {
            // A side that does not animate the track contributes its rest value. Halfway through a
            // fade from weight 50 to a state without this track, a rest of 0 gives 25.
            const std::vector<float>& a = m_from_set[i] ? m_from[i].weights : tr.rest_weights;
            const std::vector<float>& b = m_to_set[i] ? m_to[i].weights : tr.rest_weights;
            blended.weights.resize(std::max(a.size(), b.size()));
            for (std::size_t w = 0; w < blended.weights.size(); ++w) {
                const float rest = w < tr.rest_weights.size() ? tr.rest_weights[w] : 0.0f;
                blended.weights[w] = glm::mix(w < a.size() ? a[w] : rest, w < b.size() ? b[w] : rest, t);
            }
        } else {
            blended.value = blend_value(tr.path, m_from_set[i] ? m_from[i].value : tr.rest,
                                        m_to_set[i] ? m_to[i].value : tr.rest, t);
        }
        write(tr, blended);
    }
    // The fade's last frame ran the blend at t = 1, so what only the old state animated is back
    // at rest before the old state stops.
    if (t >= 1.0f) m_previous = -1;
}

bool animator::write_still(const std::string& name, float time_s) {
    const int index = state_index(name);
    if (index < 0) return false;
    // The time is not wrapped: bracket holds the first or last key beyond the ends. m_to and
    // m_to_set are scratch here, as evaluate samples into them again before reading.
    sample_state(index, time_s, m_to, m_to_set);
    sample rest;
    // Unlike in evaluate, tracks the state does not animate go back to rest, so the pose does not
    // depend on what played before.
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        if (m_to_set[i]) {
            write(m_tracks[i], m_to[i]);
            continue;
        }
        rest.value = m_tracks[i].rest;
        rest.weights = m_tracks[i].rest_weights;
        write(m_tracks[i], rest);
    }
    return true;
}

void animator::remap(const reference_map& refs) {
    // States refer to tracks by index, so correcting the track targets covers their channels too.
    for (track& t : m_tracks) refs.fix(t.target);
}

}  // namespace lumetta
