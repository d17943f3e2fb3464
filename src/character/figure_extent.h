// Where a figure reaches as it stands now, cheaply enough to frame a picture on it before drawing:
// each skinned vertex belongs to its main joint, the vertices of a joint make a box in bind space,
// and the joint carries the box's corners into the world (a static mesh carries its own box).
// The corners stay close to the mesh in any pose, unlike one box round the whole figure, which a
// figure lying towards the camera fills only along its edges. Boxes are made once per mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

class node;
struct mesh_data;

class figure_extent {
public:
    // The world-space corners of every box under `root` that a camera with `culling_mask` draws
    // (running parts on active nodes), into `out` (cleared first).
    void corners(const node& root, std::uint32_t culling_mask, std::vector<glm::vec3>& out);

private:
    struct box {
        int joint;  // -1: the mesh's own node carries it
        glm::vec3 lo, hi;
    };
    struct held {
        std::weak_ptr<const mesh_data> source;
        std::uint64_t revision = 0;
        std::size_t joint_count = 0;
        std::vector<box> boxes;
    };
    const std::vector<box>& boxes_of(const std::shared_ptr<const mesh_data>& mesh, std::size_t joint_count);

    std::map<const mesh_data*, held> m_boxes;
};

}  // namespace lumetta
