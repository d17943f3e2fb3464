// The animation controller of a model: one state per clip, named after it; a trigger of that name
// cross-fades into the state. Clips loop. Runs in the world's animation phase, writing the local
// translation/rotation/scale of the nodes its clips animate, and blend-shape weights (glTF weight
// x 100) only where a playing clip animates weights.
//
// During a cross-fade both states play on; a node property animated by only one of them blends
// with its rest value (the node's transform, or the mesh's weights, when the clip was added).
// Properties no playing clip animates are left alone, so angle overrides and expression sliders
// keep what they set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/model/model_asset.h"
#include "platform/scene/component.h"

namespace lumetta {

class node;

class animator : public component_base<animator> {
public:
    float cross_fade_s = 0.25f;
    // The state that plays when nothing was triggered yet (-1: none, the nodes keep their rest
    // pose), e.g. state_index("stand"). A trigger before any state plays switches at once,
    // without a fade.
    int default_state = 0;

    // Adds a state for `clip`; `nodes` maps the clip's model node indices to scene nodes (a null
    // entry, or an index outside it, leaves that channel out). Returns the state's index.
    int add_state(std::shared_ptr<const anim_clip> clip, const std::vector<node*>& nodes);

    // Starts the cross-fade into the state named `name`. An unknown name does nothing; so does the
    // name of the state already playing (it is not restarted).
    void set_trigger(const std::string& name);
    int state_index(const std::string& name) const;  // -1 when there is none of that name
    bool has_state(const std::string& name) const { return state_index(name) >= 0; }

    // Advances the playing states by dt_s and writes the blended pose.
    void evaluate(float dt_s);
    void animate(float dt_s) override { evaluate(dt_s); }

    // Writes the named state's pose at time_s as it stands once a fade into it has ended (what it
    // leaves out at rest), without touching what plays: a still of a clip, e.g. for a picture of it.
    // The caller puts the nodes back. False for an unknown name.
    bool write_still(const std::string& name, float time_s);

    int state_count() const { return static_cast<int>(m_states.size()); }
    const std::string& state_name(int i) const;
    int current_state() const { return m_current; }       // -1 before anything plays
    float current_time_s() const { return m_time_s; }      // time in the current state, wrapped into its clip
    bool fading() const { return m_previous >= 0; }

    void remap(const reference_map& refs) override;

private:
    // One animated property of one node, shared by every state that animates it.
    struct track {
        node* target = nullptr;
        anim_path path = anim_path::translation;
        glm::vec4 rest{0.0f};             // xyz, or a quaternion as (x, y, z, w)
        std::vector<float> rest_weights;  // engine units (100 = full)
    };
    struct state {
        std::shared_ptr<const anim_clip> clip;
        std::vector<int> channel_track;   // per clip channel; -1: not bound
    };
    // A sampled property: vec4 for transforms, weights for blend shapes.
    struct sample {
        glm::vec4 value{0.0f};
        std::vector<float> weights;
    };

    int track_for(node* target, anim_path path);
    void sample_state(int state_index, float time_s, std::vector<sample>& out, std::vector<bool>& animated) const;
    void write(const track& t, const sample& s) const;

    std::vector<track> m_tracks;
    std::vector<state> m_states;
    int m_current = -1;
    int m_previous = -1;
    float m_time_s = 0.0f;
    float m_previous_time_s = 0.0f;
    float m_fade_elapsed_s = 0.0f;
    // Scratch buffers reused every frame.
    std::vector<sample> m_from, m_to;
    std::vector<bool> m_from_set, m_to_set;
};

}  // namespace lumetta
