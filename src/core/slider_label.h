// The value readout of a slider: the label sliderValue shows m_front and the value of the slider on
// the same node with two decimals ("0.00"). It follows the slider however the value changes (a
// user's drag, or a panel binding it silently), since panels clear a slider's listeners when they
// bind it.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace lumetta {

class label;

class slider_label : public component_base<slider_label> {
public:
    std::string m_front;
    label* sliderValue = nullptr;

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
