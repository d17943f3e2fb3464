/*
 * Front-end calls append to one queue, and deliver() replays it in order, so each event meets the
 * focus, selection and held keys left by those before it. A press is recorded by on_down, becomes
 * a drag in on_move once past the slop, and ends in on_up as a drag release or a click. Between
 * events the pressed, dragged and focused nodes are kept as ids and looked up again, so one that
 * has been destroyed or hidden simply receives nothing. Presses, clicks, wheel scrolling and
 * control lookup share the same stacking order, taken from panels_in_stacking_order.
 */
#include "platform/ui/ui_event_system.h"

#include <cctype>
#include <cmath>
#include <exception>

#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_root.h"

namespace lumetta {

namespace {

// Running pointer handlers on a node (a component can be disabled while its node shows).
std::vector<pointer_handler*> handlers_on(const node& n) {
    // Collected before any handler is called, so a handler that adds or removes components does
    // not disturb the walk over n.components().
    std::vector<pointer_handler*> out;
    for (const auto& c : n.components())
        if (c->running())
            if (auto* h = dynamic_cast<pointer_handler*>(c.get())) out.push_back(h);
    return out;
}

// An image with raycast_target but no handler still counts: it stops the pointer from reaching
// what lies behind it, and press_target() then climbs from it to an ancestor.
bool catches_pointer(const node& n) {
    for (const auto& c : n.components()) {
        if (!c->running()) continue;
        if (dynamic_cast<pointer_handler*>(c.get())) return true;
        if (auto* img = dynamic_cast<image*>(c.get()); img && img->raycast_target) return true;
    }
    return false;
}

// Top-most catching node at p in n's subtree (n included): children above parents, later siblings
// above earlier. A scroll view clips what lies below it to its rectangle.
node* hit_in(node& n, glm::vec2 p, const std::vector<node*>* order) {
    if (!n.active_self()) return nullptr;
    const rect_area area = ui_area_screen(n);
    const bool inside = area.contains(p);
    // Elsewhere a child may be hit outside its parent's rectangle, since inside is tested for n
    // itself only at the end. A scroll view rejects its whole subtree here, so rows scrolled out
    // of sight cannot be pressed.
    if (n.get<scroll_view>() && !inside) return nullptr;
    // The given order covers the UI root's direct children; the recursion passes null, so deeper
    // levels stack by plain child order.
    if (order) {
        for (auto it = order->rbegin(); it != order->rend(); ++it)
            if (node* hit = hit_in(**it, p, nullptr)) return hit;
    } else {
        // The index is unsigned, so it is tested before it is decremented: three children are
        // visited as 2, 1, 0, and a node without children skips the loop.
        for (std::size_t i = n.child_count(); i-- > 0;)
            if (node* hit = hit_in(*n.child(i), p, nullptr)) return hit;
    }
    return inside && catches_pointer(n) ? &n : nullptr;
}

bool is_within(const node* n, const node& ancestor) {
    for (; n; n = n->parent())
        if (n == &ancestor) return true;
    return false;
}

// The casts cut fractions off, so (12.7, 3.2) reads "(12, 3)".
std::string point_text(glm::vec2 p) {
    return "(" + std::to_string(static_cast<int>(p.x)) + ", " + std::to_string(static_cast<int>(p.y)) + ")";
}

}  // namespace

ui_event_system::ui_event_system(world& w, engine& e) : m_world(w), m_engine(e) {}

// ---------------------------------------------------------------------------------------------
// Queueing
// ---------------------------------------------------------------------------------------------

void ui_event_system::pointer_down(glm::vec2 p, int touch_count) { m_queue.push_back({kind::down, p, touch_count, 0, {}}); }
void ui_event_system::pointer_move(glm::vec2 p) { m_queue.push_back({kind::move, p, 0, 0, {}}); }
void ui_event_system::pointer_up(glm::vec2 p) { m_queue.push_back({kind::up, p, 0, 0, {}}); }
void ui_event_system::key_down(char c) { m_queue.push_back({kind::key_down, {}, 0, c, {}}); }
void ui_event_system::key_up(char c) { m_queue.push_back({kind::key_up, {}, 0, c, {}}); }
void ui_event_system::text_input(std::string utf8) { m_queue.push_back({kind::text, {}, 0, 0, std::move(utf8)}); }
void ui_event_system::backspace(bool by_word) {
    // edit_key::left is a filler that reaches the by_word field in the aggregate; delivery of a
    // backspace does not read it.
    m_queue.push_back({kind::backspace, {}, 0, 0, {}, edit_key::left, false, by_word});
}
void ui_event_system::edit(edit_key k, bool extend, bool by_word) {
    m_queue.push_back({kind::edit, {}, 0, 0, {}, k, extend, by_word});
}
void ui_event_system::wheel(glm::vec2 p, float notches) {
    // Whole notches are all a wheel gives; trackpads' fractions round to the nearest.
    const int n = static_cast<int>(std::lround(notches));
    // The notch count travels in the touches field. 0.4 rounds to 0 and queues nothing, while -1.5
    // rounds away from zero to -2.
    if (n != 0) m_queue.push_back({kind::wheel, p, n, 0, {}});
}

void ui_event_system::reset() {
    m_queue.clear();
    if (m_pointer_down) {
        // The release is reported at the press position, so a handler sees no motion from it.
        const pointer_event e{m_press_position, m_press_position, m_touch_count};
        for (std::uint64_t id : {m_press_node, m_drag_node})
            if (id)
                for (pointer_handler* h : handlers_at(id)) h->on_release(e);
    }
    m_pointer_down = m_dragging = false;
    m_press_node = m_drag_node = 0;
    m_touch_count = 0;
    // Keys are let go here because their key_up may never arrive once the window has lost focus.
    // The focused text entry keeps its focus.
    m_engine.input.keys_held.clear();
    m_engine.input.touch_count = 0;
    ++m_engine.input.gestures_ended;
}

// ---------------------------------------------------------------------------------------------
// Delivery
// ---------------------------------------------------------------------------------------------

void ui_event_system::deliver() {
    std::vector<event> events;
    // Swapped out before the loop: events that a handler queues go into the emptied m_queue and
    // wait for the next deliver(), and they cannot invalidate the iteration.
    events.swap(m_queue);
    for (const event& ev : events) {
        // A handler that throws must not take the frame loop with it.
        try {
            switch (ev.what) {
                case kind::down: on_down(ev.p, ev.touches); break;
                case kind::move: on_move(ev.p); break;
                case kind::up: on_up(ev.p); break;
                case kind::key_down: on_key(ev.key, true); break;
                case kind::key_up: on_key(ev.key, false); break;
                case kind::text:
                    // The entry is looked up per event, so a press queued ahead of the text has
                    // already moved the focus. With no focused entry the text is dropped.
                    if (text_entry* entry = focused_entry()) entry->type(ev.utf8);
                    break;
                case kind::backspace:
                    if (text_entry* entry = focused_entry()) entry->backspace(ev.by_word);
                    break;
                case kind::edit:
                    if (text_entry* entry = focused_entry()) {
                        switch (ev.edit) {
                            case edit_key::left: entry->move_left(ev.by_word, ev.extend); break;
                            case edit_key::right: entry->move_right(ev.by_word, ev.extend); break;
                            case edit_key::home: entry->move_home(ev.extend); break;
                            case edit_key::end: entry->move_end(ev.extend); break;
                            case edit_key::delete_forward: entry->delete_forward(ev.by_word); break;
                            case edit_key::select_all: entry->select_all(); break;
                            case edit_key::copy:
                            case edit_key::cut:
                                // With nothing selected or no clipboard setter, neither copy nor
                                // cut does anything, so a cut never removes text that was not
                                // handed over first.
                                if (entry->has_selection() && m_engine.clipboard.set) {
                                    m_engine.clipboard.set(entry->selected_text());
                                    // With a selection present, delete_forward() removes just that
                                    // selection.
                                    if (ev.edit == edit_key::cut) entry->delete_forward();
                                }
                                break;
                            case edit_key::paste:
                                // Typed as any text: new lines and tabs dropped, cut at the length limit.
                                if (m_engine.clipboard.get) entry->type(m_engine.clipboard.get());
                                break;
                            case edit_key::undo: entry->undo(); break;
                            case edit_key::redo: entry->redo(); break;
                        }
                    }
                    break;
                case kind::wheel: on_wheel(ev.p, static_cast<float>(ev.touches)); break;
            }
        } catch (const std::exception& ex) {
            m_world.log().error(std::string("UI input handler failed: ") + ex.what());
        } catch (...) {
            m_world.log().error("UI input handler failed with an unknown error");
        }
        // A release that leaves no pointer down and no key held ends the gesture: whatever the
        // handlers did since the first press belongs together.
        const bool release = ev.what == kind::up || ev.what == kind::key_up;
        // This runs even when the handler threw. If the pointer goes up while W is held, the
        // gesture goes on until W is released too.
        if (release && !m_pointer_down && m_engine.input.keys_held.empty()) ++m_engine.input.gestures_ended;
    }
}

void ui_event_system::on_key(char key, bool down) {
    // Upper-casing makes 'w' and 'W' one entry in keys_held. The unsigned char cast is needed
    // because toupper() is undefined for negative char values.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    // Of the letters, presses are ignored while an entry has the focus but releases are not, so a
    // key held since before the focus came is still let go.
    if (!std::isalpha(static_cast<unsigned char>(c))) return;
    // Letters typed into a name do not walk the camera.
    if (down && !focused_entry()) m_engine.input.keys_held.insert(c);
    else if (!down) m_engine.input.keys_held.erase(c);
}

void ui_event_system::on_wheel(glm::vec2 p, float notches) {
    constexpr float units_per_notch = 60.0f;
    // The nearest running scroll view at or above the hit node takes the whole event; outer ones
    // do not get a share.
    for (node* n = hit_test(p); n; n = n->parent())
        if (scroll_view* v = n->get<scroll_view>(); v && v->running()) {
            // Two notches up subtract 120 units, which moves the list toward its top.
            v->scroll_units -= notches * units_per_notch;
            v->apply();
            return;
        }
}

// Id 0 means no node. That, a destroyed node and a hidden one all give an empty list, so callers
// loop over the result without checking.
std::vector<pointer_handler*> ui_event_system::handlers_at(std::uint64_t node_id) const {
    node* n = node_id ? m_world.find_node(node_id) : nullptr;
    if (!n || !n->active_in_hierarchy()) return {};
    return handlers_on(*n);
}

float ui_event_system::slop_px() const {
    // At 1200 pixels high the scale is 2 and the slop 16 pixels; at 300 it is 4. The max() keeps
    // the slop above zero when the height is 0.
    const float s = static_cast<float>(std::max(1, m_engine.screen.resolution().y)) / 600.0f;
    return click_slop_units * s;
}

void ui_event_system::on_down(glm::vec2 p, int touches) {
    m_engine.input.touch_count = touches;
    const pointer_event e{p, p, touches};
    node* target = press_target(p);
    if (m_pointer_down) {
        // Another finger while one is down: its target hears of it (look-around ignores it), but
        // the gesture in progress stays the first finger's.
        m_touch_count = touches;
        if (target)
            for (pointer_handler* h : handlers_on(*target)) h->on_press(e);
        return;
    }
    m_pointer_down = true;
    m_dragging = false;
    // Later events carry this position as their start, and both the slop and the drag direction
    // are measured from it.
    m_press_position = p;
    m_touch_count = touches;
    m_press_node = target ? target->id() : 0;
    m_drag_node = 0;
    // Pressing anywhere but the focused entry takes the focus away from it; pressing an entry gives
    // it the focus at once, so a drag from there selects (its handler places the caret).
    if (text_entry* entry = focused_entry(); entry && &entry->owner() != target) {
        entry->m_focused = false;
        entry->forget_tap();
        m_focus_node = 0;
    }
    if (text_entry* entry = target ? target->get<text_entry>() : nullptr; entry && entry->running()) {
        entry->m_focused = true;
        m_focus_node = target->id();
    }
    for (pointer_handler* h : handlers_at(m_press_node)) h->on_press(e);
}

void ui_event_system::on_move(glm::vec2 p) {
    // Moves without a press, such as a mouse hovering, are ignored.
    if (!m_pointer_down) return;
    const pointer_event e{p, m_press_position, m_touch_count};
    if (!m_dragging) {
        // At 600 high, a move of exactly 8 pixels is still a click. Once m_dragging is set the
        // distance is no longer checked, so coming back to the start does not turn the drag into a
        // click.
        if (glm::distance(p, m_press_position) <= slop_px()) return;
        m_dragging = true;
        // The drag belongs to the pressed handler if it takes drags, else to the nearest ancestor
        // that does; a tap-only control then only hears its release.
        node* n = m_press_node ? m_world.find_node(m_press_node) : nullptr;
        const glm::vec2 motion = p - m_press_position;
        for (; n; n = n->parent()) {
            bool takes = false;
            // The direction is judged once, from the whole motion up to the move that crossed the
            // slop; the choice then holds until release.
            for (pointer_handler* h : handlers_on(*n)) takes = takes || h->takes_drag_along(motion);
            if (takes) break;
        }
        m_drag_node = n ? n->id() : 0;
        // On a handover the pressed node hears a release and the new one a press, both at the
        // original position, so the new handler starts where the finger landed. If no ancestor
        // takes the drag, the id is 0 and later moves reach nobody.
        if (m_drag_node != m_press_node) {
            const pointer_event at_press{m_press_position, m_press_position, m_touch_count};
            for (pointer_handler* h : handlers_at(m_press_node)) h->on_release(at_press);
            for (pointer_handler* h : handlers_at(m_drag_node)) h->on_press(at_press);
        }
    }
    // The move that started the drag is delivered as well, so the distance covered within the slop
    // is not lost.
    for (pointer_handler* h : handlers_at(m_drag_node)) h->on_drag(e);
}

void ui_event_system::on_up(glm::vec2 p) {
    if (!m_pointer_down) return;
    const pointer_event e{p, m_press_position, m_touch_count};
    // The state is copied and cleared before any handler runs, so one that throws, or asks
    // pointer_held(), finds the pointer already up.
    const std::uint64_t press = m_press_node, drag = m_drag_node;
    const bool was_drag = m_dragging;
    m_pointer_down = m_dragging = false;
    m_press_node = m_drag_node = 0;
    m_touch_count = 0;
    m_engine.input.touch_count = 0;
    if (was_drag) {
        for (pointer_handler* h : handlers_at(drag)) h->on_release(e);
        return;
    }
    for (pointer_handler* h : handlers_at(press)) h->on_release(e);
    // Looked up again after the release handlers, which may have changed what is shown. A click
    // needs the release to land on the node that was pressed.
    node* target = press_target(p);
    if (!target || target->id() != press) return;
    if (text_entry* entry = target->get<text_entry>(); entry && entry->running()) {
        if (text_entry* old = focused_entry(); old && old != entry) {
            old->m_focused = false;
            old->forget_tap();
        }
        // on_down normally gave this focus already; it is given again in case something took it
        // between press and release.
        entry->m_focused = true;
        m_focus_node = target->id();
    }
    for (pointer_handler* h : handlers_on(*target)) h->on_click(e);
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

std::vector<node*> ui_event_system::panels_bottom_first() const {
    std::vector<ui_root*> roots;
    m_world.root().get_all_in_children(roots);
    std::vector<node*> out;
    for (ui_root* r : roots) {
        if (!r->running()) continue;
        for (node* p : panels_in_stacking_order(r->owner())) out.push_back(p);
    }
    return out;
}

node* ui_event_system::hit_test(glm::vec2 p) const {
    std::vector<ui_root*> roots;
    m_world.root().get_all_in_children(roots);
    // Roots later in the tree draw later, so they are on top.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        if (!(*it)->running()) continue;
        node& root_node = (*it)->owner();
        const std::vector<node*> order = panels_in_stacking_order(root_node);
        // The root's own node is tested after all its panels, and the next root is tried when this
        // one has no hit.
        if (node* hit = hit_in(root_node, p, &order)) return hit;
    }
    return nullptr;
}

node* ui_event_system::press_target(glm::vec2 p) const {
    // The climb follows the hit node's ancestors and never looks at what lies behind it, so a
    // panel background blocks the controls it covers.
    for (node* n = hit_test(p); n; n = n->parent())
        if (!handlers_on(*n).empty()) return n;
    return nullptr;
}

std::string ui_event_system::describe_cover(const node& control, glm::vec2 p) const {
    node* target = press_target(p);
    // A child of the control counts as the control itself, for example a handler on a part inside
    // it.
    if (target && is_within(target, control)) return "";
    node* hit = hit_test(p);
    if (!hit) return "nothing takes the pointer at " + point_text(p);
    if (!target) return "covered at " + point_text(p) + " by '" + hit->path() + "', which takes no input";
    return "covered at " + point_text(p) + " by '" + target->path() + "'";
}

node* ui_event_system::find_control(const std::string& path, std::string& error) const {
    if (path.empty()) {
        error = "no control path given";
        return nullptr;
    }
    const std::vector<node*> panels = panels_bottom_first();
    node* hidden = nullptr;
    // Below the shown panels, the top-most first.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        node* found = (*it)->find(path);
        if (!found) continue;
        if ((*it)->active_in_hierarchy() && found->active_in_hierarchy()) return found;
        // A hidden match is remembered but the search goes on, so a shown control in a lower panel
        // wins over a hidden one above it.
        if (!hidden) hidden = found;
    }
    // A full path from a UI root, with or without the root's own name in front.
    for (node* panel : panels) {
        node* root = panel->parent();
        if (!root) continue;
        node* found = root->find(path);
        // With a root named "ui", the path "ui/Content/List" is first looked up whole, then as
        // "Content/List". Calling rfind() from position 0 tests whether the path starts with the
        // prefix.
        const std::string prefix = root->name() + "/";
        if (!found && path.rfind(prefix, 0) == 0) found = root->find(path.substr(prefix.size()));
        if (!found) continue;
        if (found->active_in_hierarchy()) return found;
        if (!hidden) hidden = found;
    }
    if (hidden) error = "'" + path + "' is hidden ('" + hidden->path() + "')";
    else error = "no control '" + path + "' below the shown panels";
    return nullptr;
}

text_entry* ui_event_system::focused_entry() const {
    // Hiding an entry does not clear m_focus_node, so it loses the focus while hidden and can have
    // it again when shown.
    node* n = m_focus_node ? m_world.find_node(m_focus_node) : nullptr;
    if (!n || !n->active_in_hierarchy()) return nullptr;
    text_entry* e = n->get<text_entry>();
    return e && e->running() && e->m_focused ? e : nullptr;
}

}  // namespace lumetta
