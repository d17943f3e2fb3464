// lumetta: the posing and photo studio, in a window or headless.
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/headless_runner.h"
#include "app/window_runner.h"
#include "platform/model/gltf_loader.h"

int main(int argc, char** argv) {
    using namespace lumetta;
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
