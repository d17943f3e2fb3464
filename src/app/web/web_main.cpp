// lumetta in a browser: the studio on the page's canvas. The page (web/index.html) reads the stored
// data from IndexedDB and loads the assets before this starts, and passes the command line it made
// from the page's address ("?language=zh_CN", a script to run first).
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <emscripten.h>

#include "app/command_line.h"
#include "app/script_runner.h"
#include "app/studio_app.h"
#include "app/studio_view.h"
#include "photo/show_cam.h"
#include "platform/engine.h"
#include "platform/scene/world.h"
#include "platform/ui/rect.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_event_system.h"
#include "platform/web/web_canvas.h"
#include "platform/web/web_downloads.h"

namespace lumetta {

namespace {

EM_JS(void, web_report_started, (int ok, const char* message), {
    if (Module.onStudioStarted) Module.onStudioStarted(!!ok, UTF8ToString(message));
});

EM_JS(void, web_report_script_done, (int status), {
    if (Module.onScriptDone) Module.onScriptDone(status);
});

EM_JS(void, web_report_frame, (double ms), {
    if (Module.onFrame) Module.onFrame(ms);
});

// The page's hooks into the running studio, for tests and the console: Module.lumettaHooks.run(text)
// runs script lines now (their output goes to the page's output list) and returns the exit status;
// Module.lumettaHooks.centre(path) gives the CSS point of a shown control's centre, or null.
using run_hook_fn = int (*)(void*, const char*);
using centre_hook_fn = int (*)(void*, const char*, float*);
// (EM_JS names its parameters from their text: function pointers go by a type name.)
EM_JS(void, web_offer_hooks, (void* studio, run_hook_fn run, centre_hook_fn centre), {
    const call = (fn, a, b, c) => wasmTable.get(fn)(a, b, c);
    const withText = (text, body) => {
        const n = lengthBytesUTF8(text) + 1;
        const p = _malloc(n);
        stringToUTF8(text, p, n);
        try { return body(p); } finally { _free(p); }
    };
    Module.lumettaHooks = {
        run: (text) => withText(text, (p) => call(run, studio, p)),
        centre: (path) => withText(path, (p) => {
            const xy = _malloc(8);
            try {
                if (!call(centre, studio, p, xy)) return null;
                return [HEAPF32[xy >> 2], HEAPF32[(xy >> 2) + 1]];
            } finally { _free(xy); }
        }),
    };
});

// Everything the page keeps for its whole life: the main loop calls back into it.
struct web_studio {
    explicit web_studio(command_line cl) : app(std::move(cl)) {}
    studio_app app;
    std::unique_ptr<web_canvas> canvas;
    std::unique_ptr<studio_view> view;
    std::unique_ptr<download_folder> downloads;
    glm::vec2 last_pointer{0.0f};
    std::uint64_t pressed_entry = 0;  // the entry field under the press in progress, by node id
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// The page's text field goes over the entry, so an input method shows its candidates at the entry.
void show_text_field(web_studio& s, const node& entry, bool from_gesture) {
    const rect_area area = ui_area_screen(entry);
    const glm::ivec2 res = s.app.services().screen.resolution();
    s.canvas->start_text_input(s.canvas->picture_to_css({area.x, area.y + area.h}, res),
                               s.canvas->picture_to_css({area.x + area.w, area.y}, res), from_gesture);
}

// The entry field a press at `picture` lands on, or null.
node* entry_under(web_studio& s, glm::vec2 picture) {
    node* target = s.app.ui_events().press_target(picture);
    const text_entry* entry = target ? target->get<text_entry>() : nullptr;
    return entry && entry->running() ? target : nullptr;
}

// Typing goes to the page's text field while a studio entry has the focus, as the window's text
// input runs on the desktop.
void follow_text_focus(web_studio& s) {
    if (const text_entry* entry = s.app.ui_events().focused_entry()) show_text_field(s, entry->owner(), false);
    else s.canvas->stop_text_input();
}

// What a copy or cut on the page puts on the clipboard: the focused entry's selection, as the
// window's Ctrl+C and Ctrl+X take it. The browser asks within its event, so the keys queued before
// it (Ctrl+A, Shift+arrows in the same moment) are delivered now, in order, with the copy last; a cut
// then deletes the selection as one step of the entry's undo.
std::string copy_selection(web_studio& s, bool cut) {
    ui_event_system& ui = s.app.ui_events();
    if (!ui.wants_text_input()) return {};
    std::string copied;
    clipboard_service& clipboard = s.app.services().clipboard;
    clipboard.set = [&copied](const std::string& text) { copied = text; };
    ui.edit(cut ? ui_event_system::edit_key::cut : ui_event_system::edit_key::copy);
    ui.deliver();
    clipboard.set = {};
    return copied;
}

void translate(web_studio& s, const web_canvas::input_event& e) {
    ui_event_system& ui = s.app.ui_events();
    using kind = web_canvas::input_event::kind;
    const glm::ivec2 res = s.app.services().screen.resolution();
    auto picture = s.canvas->css_to_picture(e.css, res);
    switch (e.what) {
        case kind::pointer_down:
            if (picture) {
                s.last_pointer = *picture;
                if (e.touches == 1) {
                    node* entry = entry_under(s, *picture);
                    s.pressed_entry = entry ? entry->id() : 0;
                }
                ui.pointer_down(*picture, e.touches);
            }
            break;
        case kind::pointer_move:
            if (picture) {
                s.last_pointer = *picture;
                ui.pointer_move(*picture);
            }
            break;
        case kind::pointer_up:
            // A tap on an entry field focuses the page's text field here, within the tap's own
            // event: only then does a phone open its on-screen keyboard.
            if (picture && s.pressed_entry)
                if (node* entry = entry_under(s, *picture); entry && entry->id() == s.pressed_entry)
                    show_text_field(s, *entry, true);
            s.pressed_entry = 0;
            ui.pointer_up(picture.value_or(s.last_pointer));
            break;
        case kind::wheel:
            if (picture) ui.wheel(*picture, e.notches);
            break;
        case kind::key_down:
        case kind::key_up: {
            const bool down = e.what == kind::key_down;
            // The page's field holds only a composition in progress, so the studio's entry keeps
            // the text, the caret and the selection: Shift selects, Ctrl goes by words.
            if (e.key == "Backspace" && down) ui.backspace(e.ctrl);
            if (down && ui.wants_text_input()) {
                using edit = ui_event_system::edit_key;
                if (e.key == "ArrowLeft") ui.edit(edit::left, e.shift, e.ctrl);
                else if (e.key == "ArrowRight") ui.edit(edit::right, e.shift, e.ctrl);
                else if (e.key == "Home") ui.edit(edit::home, e.shift);
                else if (e.key == "End") ui.edit(edit::end, e.shift);
                else if (e.key == "Delete") ui.edit(edit::delete_forward, false, e.ctrl);
                else if (e.ctrl && (e.key == "a" || e.key == "A")) ui.edit(edit::select_all);
            }
            if (e.key == "F12" && down) {
                if (auto* snapshot = s.app.scene().root().get_in_children<show_cam>(true)) snapshot->m_photo = true;
                else s.app.log().error("F12: the scene has no snapshot component");
            }
            if (down && e.ctrl && (e.key == "z" || e.key == "Z")) {
                s.app.undo_key(e.shift);
                break;
            }
            // Letters move the camera only while no entry field takes the typing.
            if (e.key.size() == 1 && !ui.wants_text_input()) {
                const char c = e.key[0];
                for (char k : {'w', 'a', 's', 'd'})
                    if (c == k || c == k - 'a' + 'A') {
                        const char upper = static_cast<char>(k - 'a' + 'A');
                        if (down) ui.key_down(upper);
                        else ui.key_up(upper);
                    }
            }
            break;
        }
        case kind::text:
            if (ui.wants_text_input()) ui.text_input(e.key);
            break;
        case kind::focus_lost: ui.reset(); break;
    }
}

void step(void* user) {
    auto& s = *static_cast<web_studio*>(user);
    const auto now = std::chrono::steady_clock::now();
    // Real time, but a hidden tab's long pause never turns into a leap.
    const float dt = std::clamp(std::chrono::duration<float>(now - s.last).count(), 0.0f, 0.1f);
    s.last = now;
    s.canvas->fit_to_page();
    s.app.frame(dt);
    follow_text_focus(s);
    s.view->render();
    s.canvas->blit(s.view->framebuffer(), s.view->size());
    s.downloads->offer_new_files();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - now).count();
    web_report_frame(ms);
}

int run_hook(void* user, const char* text);
int centre_hook(void* user, const char* path, float* xy);

int start(command_line cl) {
    auto* s = new web_studio(std::move(cl));  // lives as long as the page
    std::string error;
    s->canvas = web_canvas::create(s->app.log(), "#canvas", "#text-field", error);
    if (!s->canvas) {
        web_report_started(0, ("this browser cannot draw the studio: " + error).c_str());
        return 1;
    }
    if (!s->app.init(s->canvas->drawable_size())) {
        web_report_started(0, "the studio could not start (see the browser's console)");
        return 1;
    }
    s->view = studio_view::create(s->app, false, error);
    if (!s->view) {
        web_report_started(0, ("cannot start the renderer: " + error).c_str());
        return 1;
    }
    s->downloads = std::make_unique<download_folder>(s->app.services().folders.photos, s->app.log());
    s->canvas->set_input_handler([s](const web_canvas::input_event& e) { translate(*s, e); });
    s->canvas->set_copy_handler([s](bool cut) { return copy_selection(*s, cut); });
    studio_view* const drawn_by = s->view.get();
    s->app.frame();  // start-up: the hub starts and restores the autosave
    if (s->app.options().script) {
        // A script runs first, as headless: frames pass per line and pictures are drawn on demand.
        studio_view::install_render_services(s->app.services(), [drawn_by] { return drawn_by; }, false);
        auto shot = [drawn_by](const std::filesystem::path& file, bool scene_only, std::string& e) {
            return drawn_by->shot(file, scene_only, e);
        };
        script_runner runner(s->app, std::cout, shot);
        const int status = runner.run_file(*s->app.options().script);
        std::cout.flush();
        s->downloads->offer_new_files();
        web_report_script_done(status);
    }
    studio_view::install_render_services(s->app.services(), [drawn_by] { return drawn_by; }, true);
    web_offer_hooks(s, run_hook, centre_hook);
    web_report_started(1, "");
    emscripten_set_main_loop_arg(step, s, 0, false);
    return 0;
}

int run_hook(void* user, const char* text) {
    auto& s = *static_cast<web_studio*>(user);
    studio_view* const view = s.view.get();
    script_runner runner(s.app, std::cout, [view](const std::filesystem::path& file, bool scene_only, std::string& e) {
        return view->shot(file, scene_only, e);
    });
    const int status = runner.run_text(text);
    std::cout.flush();
    return status;
}

int centre_hook(void* user, const char* path, float* xy) {
    auto& s = *static_cast<web_studio*>(user);
    std::string error;
    node* control = s.app.ui_events().find_control(path, error);
    if (!control) {
        s.app.log().error(std::string("centre of ") + path + ": " + error);
        return 0;
    }
    const glm::vec2 css = s.canvas->picture_to_css(ui_area_screen(*control).center(), s.app.services().screen.resolution());
    xy[0] = css.x;
    xy[1] = css.y;
    return 1;
}

}  // namespace

}  // namespace lumetta

int main(int argc, char** argv) {
    using namespace lumetta;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto cl = parse_command_line(args, error);
    if (!cl) {
        std::cerr << "lumetta: " << error << "\n";
        return 2;
    }
    return start(*cl);
}
