// Keeps a renderer's base-colour picture in memory only while its node is shown: the picture is
// decoded from its file when the node starts showing and dropped when it stops. A set of large
// backdrops of which one shows at a time then costs the memory of one.
#pragma once

#include <filesystem>

#include "platform/scene/component.h"

namespace lumetta {

class texture_on_demand : public component_base<texture_on_demand> {
public:
    std::filesystem::path file;
    int material_index = 0;  // which material of the mesh_renderer on this node

    void on_enable() override;
    void on_disable() override;
};

}  // namespace lumetta
