// lumetta: the posing and photo studio, in a window or headless.
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/headless_runner.h"
#include "app/window_runner.h"
#include "platform/model/gltf_loader.h"

int main(int argc, char** argv) {
    using namespace lumetta;
    // Pictures, render targets and decoded backdrops are megabytes each. A fixed threshold keeps
    // every such block in its own mapping, handed back to the system when freed; glibc's sliding
    // threshold would move them into the heap after the first photo, and a long session would
    // keep the largest it ever took.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto cl = parse_command_line(args, error);
    if (!cl) {
        std::cerr << "lumetta: " << error << "\n";
        return 2;
    }
    if (cl->help) {
        std::cout << command_line_help();
        return 0;
    }
    if (cl->check_model) return check_model_command(*cl->check_model, std::cout, std::cerr);
    return cl->headless ? run_headless(*cl) : run_window(*cl);
}
