// Forces two bloom parameters of the post-processing profile on its own node every frame, so
// whatever else writes them (the camera panel, a loaded record) is overruled while it runs.
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class volume;

class NewBehaviourScript1 : public component_base<NewBehaviourScript1> {
public:
    float m_intensity = 0.0f;
    float m_threshold = 1.0f;

    void start() override;
    void update() override;

private:
    volume* m_holder = nullptr;  // the bloom lives inside the holder's profile
};

}  // namespace lumetta
