// The value readout of a slider: the label sliderValue shows m_front, the value of the slider on the
// same node with m_decimals decimals, and m_unit ("f/" "5.6"; "35" "°"; "-2.50" " m"). It follows the
// slider however the value changes (a user's drag, or a panel binding it silently), since panels
// clear a slider's listeners when they bind it.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace lumetta {

class label;

class slider_label : public component_base<slider_label> {
public:
    std::string m_front;
    std::string m_unit;    // after the number, as written ("°", " m", " mm", " EV", "%")
    int m_decimals = 2;    // 0 to 6; a value that rounds to zero shows no minus sign
    label* sliderValue = nullptr;

    // The text for a value: m_front, the number, m_unit.
    std::string text_for(float value) const;
    void show();
    void ValueChange() { show(); }

    void on_enable() override { show(); }
    void late_update() override;
    void remap(const reference_map& refs) override;

private:
    float m_shown = 0.0f;
    bool m_has_shown = false;
};

}  // namespace lumetta
