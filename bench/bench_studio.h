// The real studio, headless, as every studio benchmark opens it: its own fresh data and photos
// folders (removed afterwards), no ads, the shipped scene at an HD native size and one frame run.
// With a view it also renders each frame with the interface at the working resolution, as the
// window does (headless scripts render only on demand).
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <epoxy/gl.h>

#include "app/studio_app.h"
#include "app/studio_view.h"

namespace lumetta::bench {

class bench_studio {
public:
    bench_studio() {
        std::random_device rd;
        m_folder = std::filesystem::temp_directory_path() / ("lumetta-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(m_folder);
    }
    // A later start of the same user: `folder` is used as it stands and kept for the next start.
    explicit bench_studio(std::filesystem::path folder) : m_folder(std::move(folder)), m_keep_folder(true) {}
    bench_studio(const bench_studio&) = delete;
    bench_studio& operator=(const bench_studio&) = delete;

    ~bench_studio() {
        // The render services point into the view: drop them before the view goes.
        if (m_app) m_app->services().render = {};
        m_view.reset();
        m_app.reset();
        std::error_code ec;
        if (!m_keep_folder) std::filesystem::remove_all(m_folder, ec);
    }

    // False with error() saying why when the studio (or its view) could not start.
    bool start(bool with_view) {
        command_line cl;
        cl.headless = true;
        cl.data = m_folder / "data";
        cl.photos = m_folder / "photos";
        cl.ads = false;
        m_app = std::make_unique<studio_app>(cl);
        m_app->log().set_echo_to_stderr(false);
        if (!m_app->init({2400, 1080})) {
            m_error = "the studio did not start";
            return false;
        }
        m_app->frame();
        if (!with_view) return true;
        m_view = studio_view::create(*m_app, true, m_error);
        if (!m_view) return false;
        studio_view::install_render_services(m_app->services(), [this] { return m_view.get(); }, true);
        return true;
    }

    // One step and, with a view, its frame rendered and finished on the GPU: the milliseconds.
    double frame(bool scene_only = false) {
        const auto t0 = std::chrono::steady_clock::now();
        m_app->frame();
        if (m_view) {
            m_view->render(scene_only);
            glFinish();
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }

    studio_app& app() { return *m_app; }
    studio_view& view() { return *m_view; }  // started with a view
    const std::filesystem::path& folder() const { return m_folder; }
    const std::string& error() const { return m_error; }
    void set_error(std::string why) { m_error = std::move(why); }

private:
    std::filesystem::path m_folder;
    bool m_keep_folder = false;
    std::unique_ptr<studio_app> m_app;
    std::unique_ptr<studio_view> m_view;
    std::string m_error;
};

}  // namespace lumetta::bench
