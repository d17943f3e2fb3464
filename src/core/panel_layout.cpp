/*
 * Collects the scroll views below a panel and applies each one's layout immediately.
 */
#include "core/panel_layout.h"

#include <vector>

#include "platform/scene/node.h"
#include "platform/ui/scroll_view.h"

namespace lumetta {

void lay_out_lists_now(node& panel) {
    std::vector<scroll_view*> views;
    panel.get_all_in_children(views);
    for (scroll_view* v : views) v->apply();
}

}  // namespace lumetta
