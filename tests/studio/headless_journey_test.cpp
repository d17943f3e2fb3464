// The studio binary driven headless by scripts, as a user would drive it: what it stores and
// prints is checked, not how.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "persistence/ui_save.h"
#include "support/record_fields.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

// Runs the studio program as a separate process on a script written into a temporary data folder,
// then judges the run by its exit code and printed lines alone. Each test builds a script, passes
// it to run_script and gets a run_result back. Scene tests compare two dumped records as text and
// split the first into fields to prove the staged values reached it. Runs within one test share
// its data folder, so what an earlier run stored there is still on disk for the next.
struct run_result {
    int exit = -1;
    std::vector<std::string> lines;  // standard output: only what `dump` and `read` print
};

run_result run_script(const std::filesystem::path& data, const std::string& script) {
    const auto file = data / "script.txt";
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the program starts. A second run in the same folder overwrites it.
    std::ofstream(file) << script;
    // The single quotes keep a path with spaces as one argument, and dropping standard error keeps
    // log output out of the pipe.
    const std::string command = std::string(LUMETTA_BINARY) + " --headless --ads off --data '" + data.string() +
                                "' --script '" + file.string() + "' 2>/dev/null";
    run_result r;
    FILE* out = popen(command.c_str(), "r");
    // If the pipe can't be opened, exit keeps its -1, which no test expects.
    if (!out) return r;
    std::string line;
    // The int type keeps EOF distinct from every byte value. Reading to EOF before pclose lets the
    // program finish writing; text after the last newline is not kept.
    for (int c; (c = std::fgetc(out)) != EOF;) {
        if (c == '\n') {
            r.lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    const int status = pclose(out);
    // A program ended by a signal has no exit code and reports -1, so a crash can't pass for a 0
    // or a 2.
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::size_t count_of(const std::vector<std::string>& fields, const std::string& keyword) {
    return static_cast<std::size_t>(std::count(fields.begin(), fields.end(), keyword));
}

TEST(headless_studio, a_saved_default_scene_has_the_record_shape_and_loads_back_to_the_same_text) {
    testing::temp_folder data;
    const run_result r = run_script(data.path(), "record-save x\ndump x\nrecord-load x\nframes 2\nrecord-save y\ndump y\n");
    ASSERT_EQ(r.exit, 0);
    // Stops the test here if a dump is absent, since both lines are indexed below.
    ASSERT_EQ(r.lines.size(), 2u);
    const auto fields = ui_save::split_fields(r.lines[0]);
    const std::size_t lights = count_of(fields, "light"), faces = count_of(fields, "face");
    EXPECT_GE(lights, 1u);  // the default scene is lit
    // The record has 49 fixed fields plus 11 for each light and 4 for each face entry: two lights
    // and no faces give 49 + 22 = 71.
    EXPECT_EQ(fields.size(), 49 + 11 * lights + 4 * faces);
    EXPECT_EQ(fields[0], "ver");
    EXPECT_EQ(fields[testing::field_position(fields, "ver", "version")], "102");
    EXPECT_EQ(r.lines[1], r.lines[0]);
}

TEST(headless_studio, a_script_that_cannot_run_stops_at_its_line_with_a_failure) {
    testing::temp_folder data;
    EXPECT_EQ(run_script(data.path(), "frames 1\npress no/such/control\ndump temp_101\n").exit, 2);
    const run_result r = run_script(data.path(), "frames x\n");
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.lines.empty());
}

TEST(headless_studio, a_staged_scene_saved_under_a_name_comes_back_exactly_after_everything_changed) {
    testing::temp_folder data;
    const std::string stage =
        "frames 2\n"
        "key W 0.4\n"                       // walk
        "drag 900 320 860 330\n"            // look around
        "press tool/girl\n"
        "press Content/List/model\n"
        "press Content/List/mannequin_porcelain\n"  // the second model
        "press close\n"
        "press Content/List/poser\n"
        "press Content/List/sit\n"          // a pose
        "press close\n"
        "press Content/List/face\n"
        "slide Content/Rows/List/4/value 60\n"  // two expressions
        "slide Content/Rows/List/9/value 35\n"
        "press close\n"
        "slide Content/List/head/Y 25\n"    // turn the head
        "press close\n"
        "record-save my look\n"
        "dump my look\n";
    const std::string change =
        "press tool/girl\n"
        "press Content/List/model\n"
        "press Content/List/mannequin_wood\n"
        "press close\n"
        "slide Content/List/head/Y -40\n"
        "press close\n"
        "key SA 0.5\n"
        "drag 700 300 800 250\n";
    // Saving again under another name makes the second dump come from the reloaded scene, not from
    // the stored text of the first record.
    const std::string restore = "record-load my look\nframes 2\nrecord-save again\ndump again\n";
    const run_result r = run_script(data.path(), stage + change + restore);
    ASSERT_EQ(r.exit, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    const auto saved = ui_save::split_fields(r.lines[0]);
    ASSERT_GT(saved.size(), 4u);
    // These checks on the first dump show that the staging took effect; otherwise two equal dumps
    // of an untouched scene would pass.
    EXPECT_EQ(saved[testing::field_position(saved, "model", "name")], "mannequin_porcelain");
    EXPECT_EQ(count_of(saved, "face"), 2u);
    EXPECT_NE(std::find(saved.begin(), saved.end(), "sit"), saved.end());
    // The head's Y slider at 25 appears as the middle number of this vector. The later -40 must
    // not show up in either dump.
    EXPECT_NE(std::find(saved.begin(), saved.end(), "(0.00, 25.00, 0.00)"), saved.end());
    EXPECT_EQ(r.lines[1], r.lines[0]);
}

TEST(headless_studio, read_prints_what_a_control_shows_also_under_a_covering_panel) {
    testing::temp_folder data;
    const run_result r = run_script(data.path(),
                                    "press tool/cam\n"
                                    "slide Content/List/fov/value 40\n"
                                    "read Content/List/fov/value\n"       // a slider
                                    "read Content/List/bloom/Toggle\n"    // a switch
                                    "read Content/List/bloom\n"           // a row: its caption first
                                    "read Content/List/tint/color\n"      // a swatch
                                    "press tool/light\n"
                                    "read Content/List/lights\n"          // a list, its rows in order
                                    "press tool/back\n"
                                    "slide Content/List/scale/scale 1.5\n"
                                    "press Content/List/select\n"         // the catalogue covers the panel
                                    "read back_panel/Content/List/scale/scale\n");
    ASSERT_EQ(r.exit, 0);
    ASSERT_EQ(r.lines.size(), 6u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the line open.
    EXPECT_EQ(r.lines[0].rfind("slider 40", 0), 0u) << r.lines[0];
    EXPECT_EQ(r.lines[1], "toggle on");
    EXPECT_EQ(r.lines[2].rfind("label ", 0), 0u) << r.lines[2];
    EXPECT_EQ(r.lines[3].rfind("color ", 0), 0u) << r.lines[3];
    EXPECT_EQ(r.lines[4].rfind("list Spot light 1 | Point light 1 | ", 0), 0u) << r.lines[4];  // rows by display name
    EXPECT_EQ(r.lines[5].rfind("slider 1.5", 0), 0u) << r.lines[5];

    // Only a control that is not shown fails the line.
    EXPECT_EQ(run_script(data.path(), "read Content/List/fov/value\n").exit, 2);
    // A read without a path fails its line in the same way.
    EXPECT_EQ(run_script(data.path(), "read\n").exit, 2);
}

}  // namespace
}  // namespace lumetta
