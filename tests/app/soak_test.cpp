// A bounded soak: the real studio, headless, runs a few thousand frames of scripted use (switching
// models, posing, walking, looking round, saving and loading the scene, a rendered shot after each
// group of rounds) and its memory must not grow from one half of the run to the other. The long
// soaks and the peaks are in bench/memory_bench.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/studio_fixture.h"

namespace lumetta {
namespace {

namespace fs = std::filesystem;

const char* const round_of_use =
    "press tool/girl\n"
    "press Content/List/model\n"
    "press Content/List/mannequin_porcelain\n"
    "press close\n"
    "press Content/List/poser\n"
    "press Content/List/sit\n"
    "press close\n"
    "press close\n"
    "press tool/girl\n"
    "press Content/List/model\n"
    "press Content/List/mannequin_wood\n"
    "press close\n"
    "press close\n"
    "key W 0.3\n"
    "drag 900 320 860 330\n"
    "record-save soak\n"
    "record-load soak\n"
    "frames 60\n";

struct reading {
    long resident_kb = 0, heap_kb = 0;
};

TEST(soak, memory_stays_flat_over_rounds_of_scripted_use) {
    testing::temp_folder dir;
    std::string script = "frames 2\n";
    auto rounds = [&](int n) {
        for (int i = 0; i < n; ++i) script += round_of_use;
        script += "scene-shot " + (dir.path() / "soak.png").string() + "\nmemory\n";
    };
    rounds(3);   // every model, pose, shader and target has been made once
    rounds(8);   // about 900 frames more
    rounds(8);
    // A script's shot makes no folder: the photos folder is there as a user's would be.
    fs::create_directories(dir.path() / "photos");
    const fs::path file = dir.path() / "script.txt";
    std::ofstream(file) << script;
    // The software rasteriser's worker threads keep a drawing's binned scene (about 8 MB here)
    // alive or not depending on how they were scheduled, so a reading would jump by that much at
    // a moment that changes from run to run. Rasterising on the studio's own thread makes every
    // reading count only what the studio holds.
    const std::string command = "LP_NUM_THREADS=0 " + std::string(LUMETTA_BINARY) +
                                " --headless --ads off --native 1200x540 --data '" +
                                (dir.path() / "data").string() + "' --photos '" + (dir.path() / "photos").string() +
                                "' --script '" + file.string() + "' 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::vector<reading> readings;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        reading r;
        if (std::sscanf(line, "resident_kb %ld heap_kb %ld", &r.resident_kb, &r.heap_kb) == 2) readings.push_back(r);
    }
    ASSERT_EQ(pclose(out), 0);
    ASSERT_EQ(readings.size(), 3u);
    // The same work again must not need more: the heap is exact, the resident size allows for
    // pages the rasteriser and the allocator keep warm.
    const long heap_growth = readings[2].heap_kb - readings[1].heap_kb;
    const long resident_growth = readings[2].resident_kb - readings[1].resident_kb;
    EXPECT_LT(heap_growth, 1024) << "heap " << readings[1].heap_kb << " -> " << readings[2].heap_kb << " kB";
    EXPECT_LT(resident_growth, 8192) << "resident " << readings[1].resident_kb << " -> " << readings[2].resident_kb << " kB";
}

}  // namespace
}  // namespace lumetta
