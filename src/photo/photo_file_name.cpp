#include "photo/photo_file_name.h"

#include <cstdio>

namespace lumetta {

std::string photo_file_name(const std::tm& t) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return std::string("Girl_") + stamp + ".png";
}

std::string unused_file_name(const std::filesystem::path& folder, const std::string& name) {
    auto taken = [&](const std::string& candidate) {
        std::error_code ec;
        // A dangling link still holds the name. A folder we cannot look into holds none we could
        // see: the write that follows says what is wrong with it.
        const auto type = std::filesystem::symlink_status(folder / candidate, ec).type();
        return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
    };
    if (!taken(name)) return name;
    const std::filesystem::path p(name);
    const std::string stem = p.stem().string(), ext = p.extension().string();
    for (int n = 2; n < 100000; ++n) {
        const std::string candidate = stem + "_" + std::to_string(n) + ext;
        if (!taken(candidate)) return candidate;
    }
    return {};
}

}  // namespace lumetta
