// Any text given as the scene description must build or be refused with its faults named, never
// crash or throw; a refused description keeps no half-built scene.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/scene_builder.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/scene/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumetta;
    static engine_log log;
    static engine services(log);
    static const bool ready = [] {
        log.set_echo_to_stderr(false);
        // The shipped assets, so a description may include the shipped panels and models.
        services.folders.assets = std::filesystem::path(LUMETTA_SOURCE_DIR) / "assets";
        services.resources = resources(services.folders.assets);
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    log.clear_recent();
    world w(log);
    w.set_services(&services);
    const std::size_t nodes_before = w.root().children().size();
    const scene_build_result r = build_scene_from_text(w, services, text, "fuzz.json");
    if (r.ok != r.errors.empty()) __builtin_trap();
    if (!r.ok && r.root) __builtin_trap();
    if (r.ok && !r.root) __builtin_trap();
    w.step(0.0f);  // runs the deferred destruction of a refused scene
    if (!r.ok && w.root().children().size() != nodes_before) __builtin_trap();
    return 0;
}
