#include "app/headless_runner.h"

#include <iostream>

#include "app/script_runner.h"
#include "app/studio_app.h"
#include "app/studio_view.h"
#include "persistence/ui_save.h"

namespace lumetta {

int run_headless(const command_line& cl) {
    studio_app app(cl);
    app.log().set_echo_to_stderr(true);
    if (!app.init(cl.native_size.value_or(glm::ivec2{2400, 1080}))) return 1;
    app.frame();  // start-up: the hub starts and restores the autosave
    if (cl.print_record) {
        std::string error;
        ui_save* panel = app.save_panel();
        const std::string record = panel ? panel->build_record(error) : std::string{};
        if (record.empty()) {
            app.log().error("cannot write the scene record: " + error);
            return 1;
        }
        std::cout << record << "\n";
        return 0;
    }
    if (cl.script) {
        // The renderer comes up only when a script may need it, and renders only on demand.
        std::unique_ptr<studio_view> view;
        std::string view_error;
        bool view_tried = false;
        auto ensure_view = [&]() -> studio_view* {
            if (!view && !view_tried) {
                view_tried = true;  // a renderer that cannot start is reported once, not every frame
                view = studio_view::create(app, true, view_error);
                if (!view) app.log().error("no renderer: " + view_error);
            }
            return view.get();
        };
        auto shot = [&](const std::filesystem::path& file, bool scene_only, std::string& error) {
            if (!ensure_view()) {
                error = "no renderer: " + view_error;
                return false;
            }
            return view->shot(file, scene_only, error);
        };
        studio_view::install_render_services(app.services(), ensure_view, false);
        script_runner runner(app, std::cout, shot);
        const int status = runner.run_file(*cl.script);
        app.services().render = {};  // they point at this view, which goes first
        return status;
    }
    return 0;
}

}  // namespace lumetta
