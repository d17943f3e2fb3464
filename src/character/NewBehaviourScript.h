// Dresses a character once when it starts: attaches its outfit parts, in list order, to the
// character's avatar, which binds each to the character's skeleton. Unset entries are skipped.
#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace lumetta {

class cloth_avatar;
class node;

class NewBehaviourScript : public component_base<NewBehaviourScript> {
public:
    cloth_avatar* m_avatar = nullptr;
    std::vector<node*> m_parts;  // node templates; an entry may be null

    void start() override;
    void remap(const reference_map& refs) override;
};

}  // namespace lumetta
