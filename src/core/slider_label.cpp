#include "core/slider_label.h"

#include "core/text_forms.h"
#include "platform/scene/node.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"

namespace lumetta {

void slider_label::show() {
    const slider* s = owner().get<slider>();
    if (!s || !sliderValue) return;
    m_shown = s->value();
    m_has_shown = true;
    sliderValue->text = m_front + format_fixed2(m_shown);
}

void slider_label::late_update() {
    const slider* s = owner().get<slider>();
    if (s && (!m_has_shown || s->value() != m_shown)) show();
}

void slider_label::remap(const reference_map& refs) { refs.fix(sliderValue); }

}  // namespace lumetta
