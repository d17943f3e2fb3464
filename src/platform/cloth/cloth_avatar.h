// The component on a character's root that dresses it in outfit parts. Attaching a part copies its
// template below the character and binds every joint of the part's skinned meshes to the
// character's joint of the same name, so the part follows the character's pose and animation from
// then on; the part's own copies of those joints, left with nothing to do, are removed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace lumetta {

class node;

class cloth_avatar : public component_base<cloth_avatar> {
public:
    using created_fn = std::function<void(node& part)>;

    // Dresses the character in a copy of part_template and calls on_created (when set) with the
    // copy. Returns the part's handle: 1, 2, ... in attach order. A joint name the character lacks
    // is logged; that joint stays the part's own, holding its rest place below the character.
    int attach_part(const node& part_template, const created_fn& on_created = {});
    // Removes an attached part (at the end of the frame, as every destruction). False for an
    // unknown handle or a part that is already gone.
    bool detach_part(int handle);
    // The dressed part, or null when the handle is unknown or the part was destroyed.
    node* part(int handle) const;
    // Handles of the parts still dressed, in attach order.
    std::vector<int> parts() const;

    void remap(const reference_map& refs) override;

private:
    struct dressed {
        int handle = 0;
        node* root = nullptr;
    };
    bool inside_part(const node& n) const;
    node* skeleton_joint(const std::string& name, const node& dressing) const;

    std::vector<dressed> m_parts;
    int m_next_handle = 1;
};

}  // namespace lumetta
