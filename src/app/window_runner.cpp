/*
 * Runs the studio in a desktop window, one pass of a loop per frame: SDL events become interface
 * calls, SDL's text input is switched to match the interface, the studio advances by the time
 * passed, and its picture is drawn and presented. The event translator keeps what must last
 * between events, such as a held mouse button or the leading finger. Set-up goes window, studio,
 * renderer, then services, since later steps use earlier ones, and a failure in the first three
 * returns 1. Without LUMETTA_WITH_GL, running the window only logs an error and returns 1.
 */
#include "app/window_runner.h"

#ifdef LUMETTA_WITH_GL
#include <algorithm>
#include <chrono>

#include <SDL2/SDL.h>

#include "app/studio_app.h"
#include "app/studio_view.h"
#include "photo/show_cam.h"
#include "platform/ui/rect.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_event_system.h"
#include "platform/window/sdl_window.h"

namespace lumetta {

namespace {

// Fingers down right now, across every touch device.
int touches_down() {
    // SDL counts fingers per device, so two on a screen and one on a touchpad add up to 3.
    int total = 0;
    for (int d = 0; d < SDL_GetNumTouchDevices(); ++d) total += SDL_GetNumTouchFingers(SDL_GetTouchDevice(d));
    return total;
}

// SDL can also report a touch as a mouse event, marked SDL_TOUCH_MOUSEID. Every mouse case drops
// those, so a touch reaches the interface once, through finger(). The window and the studio are
// held by reference and must outlive this object.
class event_translator {
public:
    event_translator(sdl_window& window, studio_app& app) : m_window(window), m_app(app) {}

    void handle(const SDL_Event& e) {
        ui_event_system& ui = m_app.ui_events();
        // Asked for at each event, so positions are mapped with the resolution in force now. The
        // mapping can come back empty, and a press or a wheel turn without a picture position is
        // ignored.
        const glm::ivec2 res = m_app.services().screen.resolution();
        auto to_picture = [&](float x, float y) { return m_window.window_to_picture({x, y}, res); };
        switch (e.type) {
            // Only a request: the current pass still finishes its frame, and the loop in
            // run_window ends at its next test.
            case SDL_QUIT: m_app.services().request_quit(); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                if (auto p = to_picture(static_cast<float>(e.button.x), static_cast<float>(e.button.y))) {
                    ui.pointer_down(*p, 1);
                    // Set only for a press that was passed on. One that misses the picture leaves
                    // it false, so the drag and the release that follow are ignored as well.
                    m_mouse_down = true;
                }
                break;
            case SDL_MOUSEMOTION:
                if (m_mouse_down && e.motion.which != SDL_TOUCH_MOUSEID)
                    if (auto p = to_picture(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))) ui.pointer_move(*p);
                break;
            case SDL_MOUSEBUTTONUP:
                if (!m_mouse_down || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                m_mouse_down = false;
                ui.pointer_up(to_picture(static_cast<float>(e.button.x), static_cast<float>(e.button.y)).value_or(m_last));
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                // The wheel event carries no position: it scrolls whatever list the pointer is over.
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                // A flipped wheel reports the opposite sign; negating it gives both settings one
                // direction, so a flipped -1 counts as 1 notch.
                const float notches = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                if (auto p = to_picture(static_cast<float>(x), static_cast<float>(y))) ui.wheel(*p, notches);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: finger(e.tfinger, e.type); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: key(e.key, e.type == SDL_KEYDOWN); break;
            case SDL_TEXTINPUT: ui.text_input(e.text.text); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ui.reset();
                break;
            default: break;
        }
    }

private:
    void finger(const SDL_TouchFingerEvent& f, Uint32 type) {
        ui_event_system& ui = m_app.ui_events();
        // SDL gives finger positions as fractions of the window, unlike the mouse's window
        // coordinates. In a 1280 by 720 window (0.5, 0.25) becomes (640, 180).
        const glm::vec2 window = glm::vec2(f.x, f.y) * glm::vec2(m_window.window_size());
        const auto p = m_window.window_to_picture(window, m_app.services().screen.resolution());
        // Updated before the branches below, so a finger lifted inside the picture is released
        // where it lifted, and one lifted outside still has a position to give.
        if (p) m_last = *p;
        // The first finger drives the pointer; later fingers only count (a second finger's press is
        // reported so that look-around can ignore it).
        if (type == SDL_FINGERDOWN) {
            if (!m_finger) {
                m_finger = f.fingerId;
                if (p) ui.pointer_down(*p, std::max(1, touches_down()));
            } else if (p) {
                // The count is taken when the event is handled, and a quick finger may already be
                // up by then. The floor of 2 keeps this from passing for a single press, as the
                // floor of 1 above keeps a first press from counting as none.
                ui.pointer_down(*p, std::max(2, touches_down()));
            }
        } else if (type == SDL_FINGERMOTION && m_finger == f.fingerId) {
            if (p) ui.pointer_move(*p);
        } else if (type == SDL_FINGERUP && m_finger == f.fingerId) {
            // The lead passes to the next finger that comes down. One already resting on the
            // screen does not take over, since its id never matches.
            m_finger.reset();
            ui.pointer_up(m_last);
        }
    }

    void key(const SDL_KeyboardEvent& k, bool down) {
        ui_event_system& ui = m_app.ui_events();
        const SDL_Keycode code = k.keysym.sym;
        // Shift selects as the caret moves; Ctrl moves and deletes by words.
        const bool shift = (k.keysym.mod & KMOD_SHIFT) != 0, ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
        if (code == SDLK_BACKSPACE && down) ui.backspace(ctrl);
        // run_window switches SDL's text input on and off with the interface's wish for typing, so
        // these keys edit only while that is on.
        if (down && SDL_IsTextInputActive()) {
            using edit = ui_event_system::edit_key;
            switch (code) {
                case SDLK_LEFT: ui.edit(edit::left, shift, ctrl); break;
                case SDLK_RIGHT: ui.edit(edit::right, shift, ctrl); break;
                case SDLK_HOME: ui.edit(edit::home, shift); break;
                case SDLK_END: ui.edit(edit::end, shift); break;
                case SDLK_DELETE: ui.edit(edit::delete_forward, false, ctrl); break;
                // A plain letter does nothing here, because it arrives as text through
                // SDL_TEXTINPUT; only the Ctrl combinations are commands.
                case SDLK_a:
                    if (ctrl) ui.edit(edit::select_all);
                    break;
                case SDLK_c:
                    if (ctrl) ui.edit(edit::copy);
                    break;
                case SDLK_x:
                    if (ctrl) ui.edit(edit::cut);
                    break;
                case SDLK_v:
                    if (ctrl) ui.edit(edit::paste);
                    break;
                default: break;
            }
        }
        // Stands below the editing keys on purpose: a held arrow or Backspace goes on repeating,
        // while the snapshot, the undo and the movement keys act once per press.
        if (k.repeat) return;
        if (code == SDLK_F12 && down) {
            // The snapshot trigger: a screenshot of the window's picture on the next frame.
            if (auto* snapshot = m_app.scene().root().get_in_children<show_cam>(true)) snapshot->m_photo = true;
            else m_app.log().error("F12: the scene has no snapshot component");
        }
        if (code == SDLK_z && down && ctrl) {
            m_app.undo_key(shift);
            return;
        }
        for (char c : {'w', 'a', 's', 'd'})
            if (code == c) {
                // SDL's codes for letters are the lower case characters and the interface takes
                // upper case: 'w' is 119 - 97 + 65 = 87, 'W'.
                if (down) ui.key_down(static_cast<char>(c - 'a' + 'A'));
                else ui.key_up(static_cast<char>(c - 'a' + 'A'));
            }
    }

    sdl_window& m_window;
    studio_app& m_app;
    bool m_mouse_down = false;
    // The finger that drives the pointer; empty while none does.
    std::optional<SDL_FingerID> m_finger;
    glm::vec2 m_last{0.0f};
};

}  // namespace

int run_window(const command_line& cl) {
    // Opening the window needs a log before the studio exists; once it does, messages go to the
    // studio's own.
    engine_log boot_log;
    std::string error;
    sdl_window::options opts;
    opts.size = cl.native_size;
    auto window = sdl_window::create(boot_log, opts, error);
    if (!window) {
        boot_log.error("cannot open the window: " + error + " (try --headless)");
        return 1;
    }
    studio_app app(cl);
    // The studio's native size is what an HD photo is taken at: the window's shape, at least 1080
    // rows, rendered offscreen and shown scaled into the window while it is taken.
    if (!app.init(window_photo_size(window->drawable_size(), cl.photo_height))) return 1;
    auto view = studio_view::create(app, false, error);
    if (!view) {
        app.log().error("cannot start the renderer: " + error);
        return 1;
    }
    // The services hold this bare pointer, not ownership, so they may be used only while the view
    // lives.
    studio_view* const drawn_by = view.get();
    studio_view::install_render_services(app.services(), [drawn_by] { return drawn_by; }, true);
    app.services().clipboard = {[] {
                                    // SDL hands over memory the caller must free, so the text is
                                    // copied first. A null result becomes an empty string.
                                    char* text = SDL_GetClipboardText();
                                    std::string s = text ? text : "";
                                    SDL_free(text);
                                    return s;
                                },
                                [](const std::string& s) { SDL_SetClipboardText(s.c_str()); }};
    event_translator input(*window, app);
    bool text_input_on = false;
    auto last = std::chrono::steady_clock::now();
    while (!app.services().quit_requested()) {
        window->poll_events([&](const SDL_Event& e) { input.handle(e); });
        // Compared after the events are handled, so a click that gives an entry the focus starts
        // text input in the same pass. SDL is called only when the wish changes, not every frame.
        if (app.ui_events().wants_text_input() != text_input_on) {
            text_input_on = !text_input_on;
            if (text_input_on) SDL_StartTextInput();
            else SDL_StopTextInput();
        }
        // The input method's candidate window opens at the field, and follows it when it moves
        // (a dialog sliding in, the window resized).
        if (const text_entry* entry = app.ui_events().focused_entry()) {
            const rect_area area = ui_area_screen(entry->owner());
            window->set_text_input_area(area.min(), area.max(), app.services().screen.resolution());
        }
        const auto now = std::chrono::steady_clock::now();
        // Real time, but a stall (a breakpoint, a slow first frame) never turns into a leap.
        const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
        // Time cut off by the limit is dropped, not made up later: after a 3 second stall the
        // studio advances 0.1 s and then carries on at the normal pace.
        last = now;
        app.frame(dt);
        view->render();
        window->present(view->framebuffer(), view->size());
    }
    app.log().info("app quit");
    app.services().render = {};  // they point at the view, which goes first
    app.services().clipboard = {};
    return 0;
}

}  // namespace lumetta

#else

#include "platform/engine_log.h"

namespace lumetta {
int run_window(const command_line&) {
    engine_log log;
    log.error("this build has no window; run with --headless");
    return 1;
}
}  // namespace lumetta

#endif
