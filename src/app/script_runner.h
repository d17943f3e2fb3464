// Runs a script of user actions against a studio, one action a line, with one frame after each.
// A line that cannot be performed stops the run with its line number and a non-zero exit;
// what the studio itself reports (a refused name, a record that fails to load) is logged only.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace lumetta {

class studio_app;

class script_runner {
public:
    // Writes the current frame as a PNG (with the interface unless scene_only); false with a
    // reason when it can't.
    using shot_fn = std::function<bool(const std::filesystem::path&, bool scene_only, std::string&)>;

    script_runner(studio_app& app, std::ostream& out, shot_fn shot = {});
    // 0 when every line ran; 2 for a line that could not be performed.
    int run_file(const std::filesystem::path& file);
    int run_text(const std::string& text);

private:
    bool run_line(const std::string& line, std::string& error);

    studio_app& m_app;
    std::ostream& m_out;
    shot_fn m_shot;
};

}  // namespace lumetta
