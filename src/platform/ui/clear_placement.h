// Places a floating box so that it covers nothing else that is shown: the box (a child of this
// node, which fills its parent) goes into the free room its parent's other shown children leave,
// centred as near the middle as the room allows, at its authored size or, where the room is
// smaller, narrower and lower down to a minimum. A sibling that fills the whole parent (a view, a
// dialog's scrim) does not count itself; its own shown children do (a view's tool bar and stick).
// When no free room holds the minimum, the box is centred over everything at the size the parent
// allows and the scrim (a dimming child) shows, so the box reads as a modal choice instead of
// half hiding a panel. Placed whenever shown and again every frame, as panels come and go.
#pragma once

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/ui/rect.h"

namespace lumetta {

// Where a box of at most `preferred` and at least `minimum` units fits inside `room` without
// meeting any obstacle, `gap` units kept from obstacles and from the room's edges. The box holding
// the preferred size nearest the room's middle wins; failing that the largest box. Nothing when no
// box of the minimum size fits.
std::optional<rect_area> clear_place(const rect_area& room, const std::vector<rect_area>& obstacles, glm::vec2 preferred,
                                     glm::vec2 minimum, float gap);

class clear_placement : public component_base<clear_placement> {
public:
    node* box = nullptr;    // the floating box, with a rect; its authored size is the preferred one
    node* scrim = nullptr;  // optional: shown only when the box has to cover what lies under it
    glm::vec2 min_size{0.0f};  // units; 0 on an axis: the preferred size
    float gap = 12.0f;         // units kept free around the box
    // The box takes the whole of the largest free room instead of its authored size (a panel's
    // controls laid out beside the side panels left open).
    bool fill = false;
    // Siblings at or above this panel_order layer float over the box and are not kept clear of
    // (a dialog asking over it, the debug panel).
    int avoid_below_layer = 1 << 30;
    // When no free room holds the minimum, the shown siblings in the way are closed rather than
    // covered (a whole panel, never a child of a full-screen view), at the end of a frame.
    bool close_blockers = false;

    // Showing places the box at once but closes nothing: the panel that showed it may still be
    // changing what else is shown this frame. Closing waits for the frame's end.
    void on_enable() override { place_now(false); }
    void late_update() override { place_now(close_blockers); }
    void place_now(bool may_close = false);
    // The shown areas the box keeps clear of, in units.
    std::vector<rect_area> obstacles() const;
    void remap(const reference_map& m) override;

private:
    struct obstacle {
        rect_area area;
        node* panel = nullptr;  // the sibling itself, when the whole of it is in the way
    };
    std::vector<obstacle> obstacle_list() const;
    glm::vec2 m_preferred{-1.0f};
};

}  // namespace lumetta
