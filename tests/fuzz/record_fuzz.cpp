// Any text stored as a scene record must load or be refused with a logged error, never crash,
// and a refused record must leave the scene as it was.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "support/studio_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto studio = std::make_unique<lumetta::testing::studio_fixture>(6);
    auto& s = *studio;
    const std::string text(reinterpret_cast<const char*>(data), size);
    s.store->set_string("fuzz", text);
    const std::size_t lights_before = s.light_count();
    s.log.clear_recent();
    const bool loaded = s.save->load("fuzz");
    if (!loaded && s.light_count() != lights_before) __builtin_trap();
    if (!loaded && !s.log.contains("error")) __builtin_trap();
    s.frames(1);
    // Keep the scene small so the fuzzer stays fast.
    if (s.light_count() > 64) {
        s.hub->remove_child(s.light_root);
        s.frames(1);
    }
    return 0;
}
