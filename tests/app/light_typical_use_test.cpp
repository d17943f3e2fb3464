// The studio binary, headless, lighting a scene as a user would: open the light list, add a spot
// light, set its intensity and position in the editor, nudge it on the position pad, and let the
// next tool button autosave. The autosave must hold the new light as the script left it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/sys.h"
#include "persistence/ui_save.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

std::vector<std::string> run_script(const std::filesystem::path& data, const std::string& script, int& exit) {
    const auto file = data / "script.txt";
    std::ofstream(file) << script;
    const std::string command = std::string(LUMETTA_BINARY) + " --headless --ads off --data '" + data.string() +
                                "' --script '" + file.string() + "' 2>'" + (data / "stderr.txt").string() + "'";
    std::vector<std::string> lines;
    exit = -1;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return lines;
    std::string line;
    for (int c; (c = std::fgetc(out)) != EOF;) {
        if (c != '\n') line += static_cast<char>(c);
        else lines.push_back(std::exchange(line, {}));
    }
    const int status = pclose(out);
    exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return lines;
}

struct stored_light {
    int type = -1;
    float intensity = 0.0f;
    glm::vec3 position{0.0f};
};

// The lights of a record in order; each is "light" and ten fields, the position ninth.
std::vector<stored_light> lights_of(const std::string& record) {
    const auto f = ui_save::split_fields(record);
    std::vector<stored_light> out;
    for (std::size_t i = 0; i + 10 < f.size(); ++i) {
        if (f[i] != "light") continue;
        stored_light l;
        l.type = std::stoi(f[i + 1]);
        l.intensity = std::stof(f[i + 2]);
        l.position = sys::Parse_v3(f[i + 9]).value_or(glm::vec3(-99.0f));
        out.push_back(l);
    }
    return out;
}

TEST(typical_use, a_spot_light_added_edited_and_placed_is_in_the_next_autosave) {
    testing::temp_folder data;
    // The pad sits right of the tool bar, its 250-unit drag area centred at (253, 285) at 1333 x 600;
    // dragging from there past the area's right edge moves the light half a unit towards -x.
    const std::string script =
        "press tool/light\n"
        "press Content/List/spot\n"
        "slide Content/List/intensity/intensity 6.5\n"
        "slide Content/List/position/X 0.8\n"
        "slide Content/List/position/Y 1.7\n"
        "slide Content/List/position/Z -1.2\n"
        "record-save before the pad\n"
        "press Content/List/careful_pos\n"
        "slide careful_pos/height 0.7\n"  // the spring-back jog: 0.2 down
        "drag 253 285 426 285\n"
        "press close\n"
        "press tool/cam\n"  // the next tool button autosaves
        "dump temp_101\n"
        "dump before the pad\n";
    int exit = -1;
    const auto out = run_script(data.path(), script, exit);
    ASSERT_EQ(exit, 0) << "see " << (data.path() / "stderr.txt");
    ASSERT_EQ(out.size(), 2u);

    const auto before = lights_of(out[1]);
    const auto saved = lights_of(out[0]);
    ASSERT_FALSE(saved.empty());
    ASSERT_EQ(saved.size(), before.size());
    const stored_light& added = saved.back();  // lights are stored in the order they were made
    EXPECT_EQ(added.type, 0);                  // spot
    EXPECT_FLOAT_EQ(added.intensity, 6.5f);
    EXPECT_EQ(before.back().position, glm::vec3(0.8f, 1.7f, -1.2f));
    EXPECT_NEAR(added.position.x, 0.3f, 0.02f);
    EXPECT_NEAR(added.position.y, 1.5f, 0.011f);
    EXPECT_NEAR(added.position.z, -1.2f, 0.011f);
}

}  // namespace
}  // namespace lumetta
