/*
 * Maps an absolute Android path to the place that stands for it on this machine.
 */
#include "platform/android/android_paths.h"

#include "platform/engine.h"

namespace lumetta {

std::filesystem::path android_path([[maybe_unused]] const engine& e, std::string_view android_absolute_path) {
    const std::filesystem::path path(android_absolute_path);
#ifdef __ANDROID__
    return path;
#else
    if (e.folders.android_root.empty()) return path;
    // The root must go first, since appending an absolute path would replace android_root
    // entirely.
    return e.folders.android_root / path.relative_path();
#endif
}

}  // namespace lumetta
