/*
 * Poses skinned meshes on the GPU by transform feedback and keeps, per part, two results: the
 * vertices to draw and an older copy that shadows are cast from. update() rebuilds parts whose
 * mesh changed, blends morph targets on the CPU, runs the skinning program over the vertices, and
 * refreshes the shadow copy only when the pose has strayed too far from it. Per-joint boxes
 * gathered while building give both the bounds and the stray distance without reading vertices
 * back. init() must succeed first; sweep() then drops figures not updated since the last sweep,
 * and release() deletes the GL objects.
 */
#include "platform/render/skin_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine_log.h"
#include "platform/render/gl_program.h"
#include "platform/render/mesh_cache.h"
#include "platform/scene/render_components.h"

namespace lumetta {

namespace {

// init() ties the program's block to this binding point and update() binds the buffer to it; both
// must use the same number.
constexpr GLuint joint_block_binding = 3;

// Weights are scaled to sum to one here, because build_part may have zeroed some of them: 0.5 and
// 0.25 become 0.667 and 0.333. A vertex without weight follows its first joint. The attribute
// locations must agree with the slot_ constants used in build_part, and the array length is plain
// text that has to change along with max_skin_joints, which sizes the buffer.
const char* const skin_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in uvec4 a_joints;
layout(location = 4) in vec4 a_weights;
layout(std140) uniform joint_block { mat4 u_joints[256]; };
out vec3 tf_position;
out vec3 tf_normal;
void main() {
    float total = a_weights.x + a_weights.y + a_weights.z + a_weights.w;
    vec4 w = total > 1e-6 ? a_weights / total : vec4(1.0, 0.0, 0.0, 0.0);
    mat4 m = w.x * u_joints[a_joints.x] + w.y * u_joints[a_joints.y] + w.z * u_joints[a_joints.z] +
             w.w * u_joints[a_joints.w];
    tf_position = (m * vec4(a_position, 1.0)).xyz;
    tf_normal = mat3(m) * a_normal;
    gl_Position = vec4(0.0);
}
)";
// Rasterisation is discarded; core profiles still want a fragment stage to link against.
const char* const skin_fragment = "out vec4 frag;\nvoid main() { frag = vec4(0.0); }\n";

// Uploaded byte for byte as a vertex buffer, so the attribute pointers in build_part take their
// stride and offset from this struct.
struct influence {
    glm::u16vec4 joints;
    glm::vec4 weights;
};

// Where a joint carries the bind-space box of the vertices it moves, grown by what the morphs
// may move them: a vertex lies between where its joints each carry it.
aabb carried_box(const glm::mat4& joint, aabb bind, float morph_reach) {
    // The box is grown before the joint moves it, as morphs are applied in bind space: a reach of
    // 0.1 turns 0..1 into -0.1..1.1, and a joint that scales by two then doubles that margin too.
    bind.min -= glm::vec3(morph_reach);
    bind.max += glm::vec3(morph_reach);
    return transform_bounds(joint, bind);
}

}  // namespace

// Deletes no buffers, vertex arrays or framebuffer; release() does that and has to run while the
// GL context is still current.
skin_cache::~skin_cache() = default;

// Fails before any GL buffer is made if the program cannot be built. The order of the two captured
// names is the layout of a skinned vertex: position in bytes 0 to 11, normal in 12 to 23.
bool skin_cache::init(engine_log& log) {
    m_log = &log;
    m_program = gl_program::create(log, "skinning", skin_vertex, skin_fragment, {}, {"tf_position", "tf_normal"});
    if (!m_program) return false;
    m_program->bind_block("joint_block", joint_block_binding);
    glGenBuffers(1, &m_joint_block);
    glBindBuffer(GL_UNIFORM_BUFFER, m_joint_block);
    // Allocated once for the largest palette, so update() only overwrites the front part that a
    // figure uses.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(glm::mat4) * max_skin_joints, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    // A draw call needs a complete framebuffer even when nothing is rasterised, so skinning gets a
    // 1x1 target of its own and does not depend on what the caller has bound. The caller's binding
    // is put back at the end.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenRenderbuffers(1, &m_feedback_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, m_feedback_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m_feedback_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_feedback_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_feedback_rb);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

// Turns a mesh into the CPU tables and GL buffers that skinning needs. On a missing or undrawable
// mesh the part is left with vertex_count 0, which the other methods take as a part to skip.
bool skin_cache::build_part(part_state& p, const std::shared_ptr<const mesh_data>& mesh, std::size_t joint_count) {
    free_part(p);
    p.source = mesh;
    p.revision = mesh ? mesh->revision : 0;
    if (!mesh || !mesh_is_drawable(*mesh)) return false;
    const mesh_data& m = *mesh;
    const std::size_t n = m.positions.size();
    p.vertex_count = static_cast<GLsizei>(n);
    p.base_positions = m.positions;
    p.base_normals.resize(n);
    for (std::size_t i = 0; i < n; ++i) p.base_normals[i] = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0);

    // Influences: out-of-range joint indices would read past the palette, so they fall to joint 0.
    p.rigid = m.joints.size() != n || m.weights.size() != n || joint_count == 0;
    // A rigid part, one without a joint set and a weight set for every vertex or without a
    // palette, follows joint 0 as a whole.
    std::vector<influence> inf(n);
    // There is at least one box even without joints, so the fallback to joint 0 has a place to go.
    // built_from() compares against this same size.
    p.joint_bounds.assign(std::max<std::size_t>(joint_count, 1), aabb{});
    for (std::size_t i = 0; i < n; ++i) {
        if (p.rigid) {
            inf[i] = {glm::u16vec4(0), glm::vec4(1, 0, 0, 0)};
            p.joint_bounds[0].add(p.base_positions[i]);
            continue;
        }
        influence v{m.joints[i], m.weights[i]};
        bool any = false;
        for (int k = 0; k < 4; ++k) {
            // Written as a negated comparison so that NaN fails it too. The joint is reset along
            // with the weight because the shader still looks up the matrix of a slot whose weight
            // is zero.
            if (!(v.weights[k] > 0.0f) || !std::isfinite(v.weights[k]) || v.joints[k] >= joint_count) {
                v.weights[k] = 0.0f;
                v.joints[k] = 0;
                continue;
            }
            any = true;
            p.joint_bounds[v.joints[k]].add(p.base_positions[i]);
        }
        // A vertex with no usable influence would belong to no box and could fall outside the
        // part's bounds, so it is given wholly to joint 0.
        if (!any) {
            v = {glm::u16vec4(0), glm::vec4(1, 0, 0, 0)};
            p.joint_bounds[0].add(p.base_positions[i]);
        }
        inf[i] = v;
    }

    // Runs of the triangles as they come (an exported mesh keeps neighbours together), each
    // with the boxes of its vertices per joint, as joint_bounds holds them for the whole part.
    constexpr std::size_t run_indices = 3 * 1024;
    p.runs.clear();
    std::vector<aabb> run_bounds(p.joint_bounds.size());
    // A run holds at most 1024 triangles and whole ones only: 7000 indices give runs of 3072, 3072
    // and 855, and the odd last index is left out.
    for (std::size_t first = 0; first + 3 <= m.indices.size(); first += run_indices) {
        const std::size_t end = std::min(first + run_indices, m.indices.size() / 3 * 3);
        std::fill(run_bounds.begin(), run_bounds.end(), aabb{});
        for (std::size_t i = first; i < end; ++i) {
            const std::uint32_t v = m.indices[i];
            // An index past the vertices would read beyond the influence table, so it adds nothing
            // to the boxes.
            if (v >= n) continue;
            for (int k = 0; k < 4; ++k)
                if (inf[v].weights[k] > 0.0f) run_bounds[inf[v].joints[k]].add(p.base_positions[v]);
        }
        part_state::index_run run;
        run.first = static_cast<GLsizei>(first);
        run.count = static_cast<GLsizei>(end - first);
        // Only joints that move a vertex of this run are kept, so take_cast() need not go through
        // the whole palette for each run.
        for (std::size_t j = 0; j < run_bounds.size(); ++j)
            if (!run_bounds[j].empty()) run.joint_bounds.emplace_back(j, run_bounds[j]);
        p.runs.push_back(std::move(run));
    }

    p.targets.clear();
    p.target_reach.clear();
    // Only vertices that a target changes are stored, and delta arrays shorter than the mesh count
    // as zero beyond their end. A target that changes nothing still gets an empty entry, since
    // targets and weights are matched by index. The reach is the longest position delta at full
    // weight.
    for (const morph_target& t : m.targets) {
        std::vector<sparse_delta> sparse;
        float reach = 0.0f;
        const std::size_t count = std::min(n, t.position_deltas.size());
        for (std::size_t i = 0; i < n; ++i) {
            const glm::vec3 dp = i < count ? t.position_deltas[i] : glm::vec3(0.0f);
            const glm::vec3 dn = i < t.normal_deltas.size() ? t.normal_deltas[i] : glm::vec3(0.0f);
            if (dp == glm::vec3(0.0f) && dn == glm::vec3(0.0f)) continue;
            sparse.push_back({static_cast<std::uint32_t>(i), dp, dn});
            reach = std::max(reach, glm::length(dp));
        }
        p.targets.push_back(std::move(sparse));
        p.target_reach.push_back(reach);
    }

    glGenBuffers(1, &p.morphed);
    glGenBuffers(1, &p.influences);
    glGenBuffers(1, &p.uvs);
    glGenBuffers(1, &p.indices);
    glGenBuffers(1, &p.skinned);
    glGenBuffers(1, &p.cast);
    // One vertex array per use: skin_vao feeds the skinning program, draw_vao reads its result
    // with the uvs, and cast_vao reads positions alone from the shadow copy. The last two share
    // the index buffer.
    glGenVertexArrays(1, &p.skin_vao);
    glGenVertexArrays(1, &p.draw_vao);
    glGenVertexArrays(1, &p.cast_vao);

    // Six floats per vertex, position then normal, which makes the 24-byte stride used below. The
    // array is kept because blend() fills it again.
    p.scratch.resize(n * 6);
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(&p.scratch[i * 6], &p.base_positions[i], sizeof(glm::vec3));
        std::memcpy(&p.scratch[i * 6 + 3], &p.base_normals[i], sizeof(glm::vec3));
    }
    glBindVertexArray(p.skin_vao);
    glBindBuffer(GL_ARRAY_BUFFER, p.morphed);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.scratch.size() * sizeof(float)), p.scratch.data(),
                 p.targets.empty() ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(slot_position);
    glVertexAttribPointer(slot_position, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(slot_normal);
    glVertexAttribPointer(slot_normal, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
    glBindBuffer(GL_ARRAY_BUFFER, p.influences);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inf.size() * sizeof(influence)), inf.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(slot_joints);
    // The integer form of the call is needed as the shader declares uvec4; the plain one would
    // convert the joint numbers to floats.
    glVertexAttribIPointer(slot_joints, 4, GL_UNSIGNED_SHORT, sizeof(influence), nullptr);
    glEnableVertexAttribArray(slot_weights);
    glVertexAttribPointer(slot_weights, 4, GL_FLOAT, GL_FALSE, sizeof(influence),
                          reinterpret_cast<const void*>(offsetof(influence, weights)));

    std::vector<glm::vec2> uv(n, glm::vec2(0.0f));
    for (std::size_t i = 0; i < n && i < m.uvs.size(); ++i) uv[i] = m.uvs[i];
    glBindVertexArray(p.draw_vao);
    glBindBuffer(GL_ARRAY_BUFFER, p.skinned);
    // Only storage is made here; the contents are undefined until skin() has written them on the
    // GPU.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * 24), nullptr, GL_DYNAMIC_COPY);
    glEnableVertexAttribArray(slot_position);
    glVertexAttribPointer(slot_position, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(slot_normal);
    glVertexAttribPointer(slot_normal, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
    glBindBuffer(GL_ARRAY_BUFFER, p.uvs);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(glm::vec2)), uv.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(slot_uv);
    glVertexAttribPointer(slot_uv, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // A vertex array remembers its index buffer, so this is bound while draw_vao is current and
    // bound again for cast_vao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(p.cast_vao);
    glBindBuffer(GL_ARRAY_BUFFER, p.cast);
    // Same size and layout as the skinned buffer, because take_cast() copies that one whole,
    // though only the positions are read here.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * 24), nullptr, GL_DYNAMIC_COPY);
    glEnableVertexAttribArray(slot_position);
    glVertexAttribPointer(slot_position, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.indices);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Starts again from the base shape each time, so weights never pile up across calls. At weight 50
// a delta of 0.2 adds 0.1. Weights without a target are ignored, and targets without a weight stay
// off.
void skin_cache::blend(part_state& p, const std::vector<float>& weights) {
    const std::size_t n = p.base_positions.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(&p.scratch[i * 6], &p.base_positions[i], sizeof(glm::vec3));
        std::memcpy(&p.scratch[i * 6 + 3], &p.base_normals[i], sizeof(glm::vec3));
    }
    const std::size_t count = std::min(weights.size(), p.targets.size());
    for (std::size_t t = 0; t < count; ++t) {
        // Units where 100 is the full target; never clamped, so 200 doubles and -50 inverts half.
        const float w = weights[t] * 0.01f;
        if (w == 0.0f || !std::isfinite(w)) continue;
        for (const sparse_delta& d : p.targets[t]) {
            float* v = &p.scratch[d.index * 6];
            v[0] += w * d.position.x;
            v[1] += w * d.position.y;
            v[2] += w * d.position.z;
            v[3] += w * d.normal.x;
            v[4] += w * d.normal.y;
            v[5] += w * d.normal.z;
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, p.morphed);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(p.scratch.size() * sizeof(float)), p.scratch.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ++m_morph_blends;
}

// Draws one point per vertex, so output i is vertex i and the mesh's own indices fit the result.
// The caller must already have the program in use, the palette bound, rasterisation off and the
// feedback framebuffer bound. The buffer is unbound afterwards because it is next read as vertices
// or as a copy source.
void skin_cache::skin(part_state& p) {
    glBindVertexArray(p.skin_vao);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, p.skinned);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, p.vertex_count);
    glEndTransformFeedback();
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    ++m_skinning_passes;
}

// Gives an upper bound on how far a vertex has moved since the shadow copy was taken. The stored
// palette must cover the part's joints, which cast_strayed() checks first.
float skin_cache::cast_drift(const part_state& p, const std::vector<glm::mat4>& palette, float morph_reach) {
    // A vertex moves by the weighted mean of its joints' moves, so by no more than the largest; a
    // joint's move is affine in the bind-space position, so largest at a corner of its box.
    float worst = 0.0f;
    for (std::size_t j = 0; j < p.joint_bounds.size() && j < palette.size(); ++j) {
        const aabb& b = p.joint_bounds[j];
        if (b.empty()) continue;
        // The difference of the two matrices maps a bind position straight to its move: if a joint
        // only shifted by 0.02 along x, every corner gives 0.02, while a turn gives more the
        // farther a corner lies from the axis.
        const glm::mat4 d = palette[j] - p.cast_palette[j];
        const glm::vec3 lo = b.min - glm::vec3(morph_reach), hi = b.max + glm::vec3(morph_reach);
        for (int c = 0; c < 8; ++c) {
            // The bits of c choose the corner: 5 is binary 101, so high x, low y, high z.
            const glm::vec4 corner(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z, 1.0f);
            worst = std::max(worst, glm::length(glm::vec3(d * corner)));
        }
    }
    return worst;
}

// Adds up the targets' reaches as if they all pushed one vertex the same way, so it can be too
// large but not too small. Reaches of 0.1 and 0.04 at weights 100 and -50 give 0.1 + 0.02 = 0.12.
// Non-finite weights are skipped, as blend() skips them.
float skin_cache::morph_reach(const part_state& p, const std::vector<float>& weights) {
    float reach = 0.0f;
    for (std::size_t t = 0; t < p.target_reach.size() && t < weights.size(); ++t)
        if (std::isfinite(weights[t])) reach += std::abs(weights[t]) * 0.01f * p.target_reach[t];
    return reach;
}

// Joints that move no vertex are left out, so a stray helper joint does not stretch the bounds.
aabb skin_cache::world_box(const part_state& p, const std::vector<glm::mat4>& palette, float morph_reach) {
    aabb world;
    for (std::size_t j = 0; j < p.joint_bounds.size() && j < palette.size(); ++j)
        if (!p.joint_bounds[j].empty()) world.add(carried_box(palette[j], p.joint_bounds[j], morph_reach));
    return world;
}

// Comparing through the weak reference tells a new mesh from a dead one that had the same address,
// and the revision catches edits in place. The joint count matters because influences were checked
// against it when the part was built.
bool skin_cache::built_from(const part_state& p, const std::shared_ptr<const mesh_data>& geometry, std::size_t joint_count) {
    return geometry && p.source.lock() == geometry && p.revision == geometry->revision &&
           p.joint_bounds.size() == std::max<std::size_t>(joint_count, 1);
}

// Drift is measured from the pose last cast, not from the last frame: with a tolerance of 0.004,
// steady moves of 0.003 are kept once and cast anew at 0.006. A stored palette of another size
// means no comparable cast exists. Without a tolerance function any measured move counts.
bool skin_cache::cast_strayed(const part_state& p, const std::vector<glm::mat4>& palette, std::size_t joint_count,
                              float morph_reach, const aabb& world, const std::function<float(const aabb&)>& cast_tolerance) {
    if (p.cast_palette.size() != joint_count) return true;
    // The breathing of an idle pose moves the vertices a fraction of a millimetre a frame: the
    // shadow maps keep the vertices they were drawn from until the moves add up.
    const float tolerance = cast_tolerance ? std::max(cast_tolerance(world), 0.0f) : 0.0f;
    return cast_drift(p, palette, morph_reach) > tolerance;
}

// Tells beforehand, without changing any state, whether update() would find a part whose shadow
// copy is out of date. An unknown figure, or one with a part still to be built, counts as due.
bool skin_cache::cast_due(const skinned_mesh& mesh, std::uint64_t owner_id, const std::vector<glm::mat4>& palette,
                          const std::function<float(const aabb&)>& cast_tolerance) const {
    const auto found = m_states.find(key{&mesh, owner_id});
    if (found == m_states.end()) return true;
    const component_state& s = found->second;
    const std::size_t joint_count = std::min<std::size_t>(palette.size(), max_skin_joints);
    if (s.parts.size() != mesh.parts.size()) return true;
    const bool weights_changed = s.weights_revision != mesh.weights_revision();
    for (std::size_t i = 0; i < mesh.parts.size(); ++i) {
        const part_state& p = s.parts[i];
        if (!built_from(p, mesh.parts[i].geometry, joint_count)) return true;
        if (!p.vertex_count || joint_count == 0) continue;
        if (weights_changed && !p.targets.empty()) return true;
        const float reach = morph_reach(p, mesh.weights());
        // Both read only the part's joints, the first joint_count of the palette.
        if (cast_strayed(p, palette, joint_count, reach, world_box(p, palette, reach), cast_tolerance)) return true;
    }
    return false;
}

// Brings one figure up to date and answers its draws, one per part that has vertices. With
// `recast`, parts within tolerance also cast from the present pose. The list lives in the figure's
// state: the next update of the same mesh and owner may rewrite it, and sweep() or release() may
// drop it.
const std::vector<skinned_part_draw>& skin_cache::update(const skinned_mesh& mesh, std::uint64_t owner_id,
                                                         const std::vector<glm::mat4>& palette,
                                                         const std::function<float(const aabb&)>& cast_tolerance,
                                                         bool recast) {
    component_state& s = m_states[key{&mesh, owner_id}];
    s.seen = true;
    // Joints beyond the limit have no room in the uniform block; build_part() hands their
    // influences to joint 0.
    const std::size_t joint_count = std::min<std::size_t>(palette.size(), max_skin_joints);

    bool rebuilt = false;
    if (s.parts.size() != mesh.parts.size()) {
        // Parts are matched by index, so a new count drops them all. Their GL objects must be
        // freed before the states are cleared, since clearing loses the names.
        for (part_state& p : s.parts) free_part(p);
        s.parts.clear();
        s.parts.resize(mesh.parts.size());
        rebuilt = true;
    }
    for (std::size_t i = 0; i < mesh.parts.size(); ++i) {
        part_state& p = s.parts[i];
        const auto& geometry = mesh.parts[i].geometry;
        if (!built_from(p, geometry, joint_count)) {
            build_part(p, geometry, joint_count);
            rebuilt = true;
        }
    }

    // A rebuilt part holds its unmorphed base shape, so the weights have to be blended in again
    // even if they did not change.
    const bool weights_changed = rebuilt || s.weights_revision != mesh.weights_revision();
    if (weights_changed) {
        s.weights_revision = mesh.weights_revision();
        for (part_state& p : s.parts)
            if (p.vertex_count && !p.targets.empty()) blend(p, mesh.weights());
    }
    // The sizes are compared first, which also keeps std::equal within `palette`.
    const bool palette_changed = rebuilt || s.palette.size() != joint_count ||
                                 !std::equal(s.palette.begin(), s.palette.end(), palette.begin());
    if (!weights_changed && !palette_changed) {
        // Nothing to skin, but a part that moved a little in an earlier frame may still cast
        // from before it: it casts what it shows now, with the rest of the figure.
        if (!recast) return s.draws;
        // Walks the draws in step with the parts, so the skip test below must stay the same as in
        // the loop that filled the list.
        std::size_t drawn = 0;
        for (part_state& p : s.parts) {
            if (!p.vertex_count || joint_count == 0) continue;
            skinned_part_draw& d = s.draws[drawn++];
            if (p.cast_palette == s.palette) continue;
            // No skinning is needed first: the skinned buffer still holds this very pose. The
            // draw's pointer to the pieces stays valid too, as take_cast() refills the same
            // vector.
            take_cast(p, s.palette, d.world_bounds, morph_reach(p, mesh.weights()));
            d.cast_bounds = p.cast_bounds;
            d.cast_version = p.cast_version;
        }
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        return s.draws;
    }
    s.palette.assign(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(joint_count));

    glBindBuffer(GL_UNIFORM_BUFFER, m_joint_block);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(joint_count * sizeof(glm::mat4)), s.palette.data());
    glBindBufferBase(GL_UNIFORM_BUFFER, joint_block_binding, m_joint_block);
    m_program->use();
    GLint previous_fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_feedback_fbo);
    glEnable(GL_RASTERIZER_DISCARD);

    const std::vector<float>& w = mesh.weights();
    s.draws.clear();
    for (std::size_t i = 0; i < s.parts.size(); ++i) {
        part_state& p = s.parts[i];
        if (!p.vertex_count || joint_count == 0) continue;
        skin(p);
        const float reach = morph_reach(p, w);
        const aabb world = world_box(p, s.palette, reach);
        // Drift sees only joint moves. After a rebuild or a change of morph weights the vertices
        // differ in ways it cannot measure, so the shadow copy is taken regardless.
        const bool same_shape = !rebuilt && !(weights_changed && !p.targets.empty());
        if (!same_shape || (recast && p.cast_palette != s.palette) ||
            cast_strayed(p, s.palette, joint_count, reach, world, cast_tolerance))
            take_cast(p, s.palette, world, reach);
        const auto* source = mesh.parts[i].geometry.get();
        // skin() has just raised the pass count, so it serves as a version of the drawn vertices.
        // The cast bounds and version may be from an earlier frame: they describe the shadow copy,
        // not the pose drawn now.
        s.draws.push_back({p.draw_vao, static_cast<GLsizei>(source ? source->indices.size() : 0), world,
                           mesh.parts[i].material, m_skinning_passes, p.cast_vao, p.cast_bounds, p.cast_version,
                           &p.cast_pieces});
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    glDisable(GL_RASTERIZER_DISCARD);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_fbo));
    glBindVertexArray(0);
    return s.draws;
}

// Makes the present pose the one that shadows are cast from. The skinned buffer must already hold
// the result of `palette`, since the vertices are copied from it on the GPU. The copy bindings are
// left set for the caller to clear.
void skin_cache::take_cast(part_state& p, const std::vector<glm::mat4>& palette, const aabb& world, float morph_reach) {
    glBindBuffer(GL_COPY_READ_BUFFER, p.skinned);
    glBindBuffer(GL_COPY_WRITE_BUFFER, p.cast);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, static_cast<GLsizeiptr>(p.vertex_count) * 24);
    // Kept as the pose that later drift is measured from, so it must change together with the
    // vertices.
    p.cast_palette = palette;
    p.cast_bounds = world;
    // Each run's box as world_box finds the part's.
    p.cast_pieces.clear();
    for (const part_state::index_run& run : p.runs) {
        caster_piece piece{run.first, run.count, aabb{}};
        for (const auto& [j, bind] : run.joint_bounds)
            if (j < palette.size()) piece.bounds.add(carried_box(palette[j], bind, morph_reach));
        p.cast_pieces.push_back(piece);
    }
    // The counter is shared by the whole cache, so no two casts carry the same version, even after
    // a part is rebuilt.
    p.cast_version = ++m_cast_copies;
}

// Names are zeroed once deleted, so a second call deletes nothing and build_part() can begin with
// it on a new part. Clearing the cast palette makes cast_strayed() ask for a new copy.
void skin_cache::free_part(part_state& p) {
    for (GLuint* b : {&p.morphed, &p.influences, &p.uvs, &p.indices, &p.skinned, &p.cast})
        if (*b) glDeleteBuffers(1, b), *b = 0;
    for (GLuint* a : {&p.skin_vao, &p.draw_vao, &p.cast_vao})
        if (*a) glDeleteVertexArrays(1, a), *a = 0;
    p.cast_palette.clear();
    p.cast_pieces.clear();
    p.runs.clear();
    p.vertex_count = 0;
}

// Meant to follow a round of updates: a figure updated since the last sweep is kept and its mark
// cleared, so if the next round leaves it out, the next sweep frees it.
void skin_cache::sweep() {
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (!it->second.seen) {
            for (part_state& p : it->second.parts) free_part(p);
            it = m_states.erase(it);
        } else {
            it->second.seen = false;
            ++it;
        }
    }
}

// Needs the GL context current. The names are zeroed, so a repeated call finds nothing to delete;
// init() has to run again before another update().
void skin_cache::release() {
    for (auto& [k, s] : m_states)
        for (part_state& p : s.parts) free_part(p);
    m_states.clear();
    if (m_joint_block) glDeleteBuffers(1, &m_joint_block);
    m_joint_block = 0;
    if (m_feedback_fbo) glDeleteFramebuffers(1, &m_feedback_fbo);
    if (m_feedback_rb) glDeleteRenderbuffers(1, &m_feedback_rb);
    m_feedback_fbo = m_feedback_rb = 0;
    m_program.reset();
}

}  // namespace lumetta
