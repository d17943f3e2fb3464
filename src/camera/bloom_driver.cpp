/*
 * Finds the volume once at start, then looks up its bloom on each update and does nothing if
 * either is absent.
 */
#include "camera/bloom_driver.h"

#include "platform/scene/node.h"
#include "platform/scene/render_components.h"

namespace lumetta {

void NewBehaviourScript1::start() { m_holder = owner().get<volume>(); }

void NewBehaviourScript1::update() {
    bloom_effect* b = m_holder ? m_holder->profile.get<bloom_effect>() : nullptr;
    if (!b) return;
    b->set_threshold(m_threshold);
    b->set_intensity(m_intensity);
}

}  // namespace lumetta
