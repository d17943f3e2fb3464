#include "background/ui_back.h"

namespace lumetta {

void ui_back::init() {
    // The panel's sliders and buttons bind here once the widget layer provides them.
    ++m_bind_count;
}

}  // namespace lumetta
