// Pointer, key and text input for the UI. The front end (window or script) queues events; deliver()
// hands them out in the world's input phase. A press goes to the top-most active target under the
// pointer: later siblings above earlier ones, children above parents; among the UI root's children,
// a higher panel_order layer first (dialogs), then the most recently shown. A target is a node with a
// pointer handler, or an image that catches the pointer (a panel's background); the event goes to
// the handler on the hit node or its nearest ancestor with one. Drags past the click slop go to
// the handler if it takes drags in the direction moved so far, else to its nearest ancestor that does
// (a scroll view).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

class engine;
class node;
class pointer_handler;
class text_entry;
class world;

class ui_event_system {
public:
    // A press and release farther apart than this (pixels at 600 high, scaled) is a drag, not a click.
    static constexpr float click_slop_units = 8.0f;

    ui_event_system(world& w, engine& e);

    // ---- queueing (any time on the main thread) ----
    void pointer_down(glm::vec2 p, int touch_count = 1);
    void pointer_move(glm::vec2 p);
    void pointer_up(glm::vec2 p);
    void key_down(char c);  // W A S D go to engine.input.keys_held (upper case)
    void key_up(char c);
    void text_input(std::string utf8);  // to the focused text entry
    // Editing keys for the focused text entry: `extend` (Shift) grows the selection with the caret,
    // `by_word` (Ctrl) moves or deletes by words. select_all is Ctrl+A; copy, cut and paste (Ctrl+C,
    // X, V) go through engine.clipboard, at delivery, so they see the keys queued before them.
    // undo and redo (Ctrl+Z, Ctrl+Shift+Z) are the field's own: they never reach anything else.
    enum class edit_key { left, right, home, end, delete_forward, select_all, copy, cut, paste, undo, redo };
    void edit(edit_key k, bool extend = false, bool by_word = false);
    void backspace(bool by_word = false);
    // A mouse wheel over p: notches > 0 (SDL's "up") scroll the list under it toward its top.
    void wheel(glm::vec2 p, float notches);
    // Drops what is queued and lets go of every held key and pointer (the window lost focus).
    void reset();

    // ---- delivery, in the world's input phase ----
    void deliver();

    // ---- queries ----
    // The top-most node under p that catches the pointer, or null.
    node* hit_test(glm::vec2 p) const;
    // The node whose handler a press at p would reach (the hit node or its nearest ancestor with a
    // handler), or null when nothing would receive it.
    node* press_target(glm::vec2 p) const;
    // Empty when a press at p reaches `control` (or a node below it); otherwise says what is there
    // instead, naming the covering node's path.
    std::string describe_cover(const node& control, glm::vec2 p) const;
    // A control path as panels use it ("tool/light", "Content/List/spot"), looked up below the shown
    // panels, the top-most first, then as a full path from the UI root (with or without the root's
    // name). Null when unknown or hidden, with the reason in error.
    node* find_control(const std::string& path, std::string& error) const;
    // The UI roots' children (panels and dialogs) in stacking order, bottom first, hidden ones too.
    std::vector<node*> panels_bottom_first() const;
    text_entry* focused_entry() const;
    // The front end takes text input (SDL's, or the page's text field) while this is true.
    bool wants_text_input() const { return focused_entry() != nullptr; }
    bool pointer_held() const { return m_pointer_down; }

private:
    enum class kind { down, move, up, key_down, key_up, text, backspace, edit, wheel };
    struct event {
        kind what;
        glm::vec2 p{0.0f};
        int touches = 0;  // the wheel's notches, for a wheel event
        char key = 0;
        std::string utf8;
        edit_key edit = edit_key::left;
        bool extend = false, by_word = false;
    };

    void on_down(glm::vec2 p, int touches);
    void on_move(glm::vec2 p);
    void on_up(glm::vec2 p);
    void on_key(char c, bool down);
    void on_wheel(glm::vec2 p, float notches);
    std::vector<pointer_handler*> handlers_at(std::uint64_t node_id) const;
    float slop_px() const;

    world& m_world;
    engine& m_engine;
    std::vector<event> m_queue;
    bool m_pointer_down = false;
    bool m_dragging = false;
    glm::vec2 m_press_position{0.0f};
    int m_touch_count = 0;
    std::uint64_t m_press_node = 0;  // node ids: a target may be destroyed while the pointer is down
    std::uint64_t m_drag_node = 0;
    std::uint64_t m_focus_node = 0;
};

}  // namespace lumetta
