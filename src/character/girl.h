// A posable character model: its expression meshes, the head and eye overrides, the pose names read
// from its pose data, the pose played last and the number of its display name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace lumetta {

class bone_angle;
class skinned_mesh;

class girl : public component_base<girl> {
public:
    std::vector<skinned_mesh*> m_meshs;  // element 0 is the reference mesh
    bone_angle* m_head = nullptr;
    std::vector<bone_angle*> m_eyes;     // right eye, then left eye
    std::vector<std::string> m_posers;
    std::vector<std::string> m_faces;
    std::string m_xml_data;              // the pose data document itself
    std::string m_poser;
    std::int32_t m_id = 0;

    void start() override { load_xml(); }
    void remap(const reference_map& refs) override;

    void load_xml();
    void poser(const std::string& name);
    void restart_blend();
    // Indices outside the reference mesh's blend shapes are ignored (get_blend answers 0).
    void set_blend(int id, float value);
    float get_blend(int id) const;
    int blend_count() const;
    bone_angle* body() const;  // the override on the model's own node
};

}  // namespace lumetta
