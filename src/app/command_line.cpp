/*
 * Turns the program's arguments into a command_line, or into an error text and no result.
 * parse_command_line() reads from left to right and stops at the first argument it can't accept;
 * parse_size() checks the numbers of both --native and --photo-height. window_photo_size() later
 * combines a row count with the window's shape, within the same row limits the parser enforces.
 * The help text is written by hand, so a new or changed option has to be edited there as well as
 * in the parser.
 */
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lumetta {

namespace {
// Splits at the first 'x' and reads both sides as whole numbers: "2400x1080" gives 2400 and 1080.
std::optional<glm::ivec2> parse_size(const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    int w = 0, h = 0;
    const char* b = text.data();
    auto r1 = std::from_chars(b, b + x, w);
    auto r2 = std::from_chars(b + x + 1, b + text.size(), h);
    // Both end pointers are compared so that leftovers are refused: in "1x2x3" the second number
    // stops at the next 'x'. An empty side or a number too big for int sets ec.
    if (r1.ec != std::errc{} || r1.ptr != b + x || r2.ec != std::errc{} || r2.ptr != b + text.size()) return std::nullopt;
    // from_chars accepts a minus sign, so negative sizes are turned away here, along with zero and
    // sides above 16384.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return std::nullopt;
    return glm::ivec2{w, h};
}
}  // namespace

std::optional<command_line> parse_command_line(const std::vector<std::string>& args, std::string& error) {
    command_line cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own ++i then steps past it. `a` still refers to
        // the option's name, which the messages rely on. The value is taken as it stands, even if
        // it begins with dashes.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--headless") cl.headless = true;
        else if (a == "--help" || a == "-h") cl.help = true;
        else if (a == "--print-record") cl.print_record = true;
        else if (a == "--script") { auto v = value(); if (!v) return std::nullopt; cl.script = *v; }
        else if (a == "--check-model") { auto v = value(); if (!v) return std::nullopt; cl.check_model = *v; }
        else if (a == "--data") { auto v = value(); if (!v) return std::nullopt; cl.data = *v; }
        else if (a == "--photos") { auto v = value(); if (!v) return std::nullopt; cl.photos = *v; }
        else if (a == "--assets") { auto v = value(); if (!v) return std::nullopt; cl.assets = *v; }
        else if (a == "--android-root") { auto v = value(); if (!v) return std::nullopt; cl.android_root = *v; }
        else if (a == "--language") { auto v = value(); if (!v) return std::nullopt; cl.language = *v; }
        else if (a == "--native") {
            auto v = value();
            if (!v) return std::nullopt;
            cl.native_size = parse_size(*v);
            if (!cl.native_size) {
                error = "--native wants WIDTHxHEIGHT, got '" + *v + "'";
                return std::nullopt;
            }
        } else if (a == "--photo-height") {
            auto v = value();
            if (!v) return std::nullopt;
            // Borrows parse_size() by adding a dummy width: "1440" becomes "1x1440" and y is 1440.
            // Something like "1080x2" fails, as its second 'x' is left over.
            const auto size = parse_size("1x" + *v);
            if (!size || size->y < min_window_photo_rows || size->y > max_window_photo_rows) {
                // The limits are spelled out in this message and in the help text, so both must
                // follow a change of the constants.
                error = "--photo-height wants rows from 1080 to 2160, got '" + *v + "'";
                return std::nullopt;
            }
            cl.photo_height = size->y;
        } else if (a == "--platform") {
            auto v = value();
            if (!v) return std::nullopt;
            // The comparison is exact, so "Android" is refused.
            if (*v != "android" && *v != "desktop") {
                error = "--platform wants android or desktop, got '" + *v + "'";
                return std::nullopt;
            }
            cl.platform = *v;
        } else if (a == "--channel") {
            auto v = value();
            if (!v) return std::nullopt;
            if (*v != "china" && *v != "google") {
                error = "--channel wants china or google, got '" + *v + "'";
                return std::nullopt;
            }
            cl.channel = *v;
        } else if (a == "--ads") {
            auto v = value();
            if (!v) return std::nullopt;
            if (*v != "on" && *v != "off") {
                error = "--ads wants on or off, got '" + *v + "'";
                return std::nullopt;
            }
            // Set only when the option is given; otherwise command_line's default stands.
            cl.ads = *v == "on";
        } else {
            // Stray words without dashes end up here too, as there are no positional arguments.
            error = "unknown argument '" + a + "' (try --help)";
            return std::nullopt;
        }
    }
    return cl;
}

glm::ivec2 window_photo_size(glm::ivec2 window, int rows) {
    // Callers needn't have checked the row count: one outside the limits is moved to the nearest
    // limit.
    rows = std::clamp(rows, min_window_photo_rows, max_window_photo_rows);
    // A window without area has no shape to follow, so 16:9 is used: 1080 rows give 1920 columns.
    if (window.x <= 0 || window.y <= 0) return {rows * 16 / 9, rows};
    // The width follows the window's aspect in floating point and is rounded: 1333 x 600 at 1080
    // rows gives 2399.4, so 2399. The lower bound of 1 matters for extremely narrow windows, where
    // rounding would give 0.
    return {std::max(1, static_cast<int>(std::lround(static_cast<double>(rows) * window.x / window.y))), rows};
}

std::string command_line_help() {
    return "usage: lumetta [options]\n"
           "  --headless             run without a window (EGL, CPU rendering)\n"
           "  --script FILE          headless: run the actions in FILE, one a line\n"
           "  --print-record         headless: print the restored autosave record and exit\n"
           "  --check-model FILE     load a model file as the studio does and describe it\n"
           "  --data DIR             store, logs and snapshots (default: XDG data folder/lumetta)\n"
           "  --photos DIR           photos (default: XDG Pictures folder/lumetta)\n"
           "  --assets DIR           the studio's content (default: the installed assets)\n"
           "  --native WxH           native screen size (headless default 2400x1080)\n"
           "  --photo-height H       window: HD photos H rows high at the window's shape (1080-2160, default 1080)\n"
           "  --language CODE        system language, e.g. zh_CN, zh_TW, zh, ja, en\n"
           "  --platform android|desktop   run the Android code paths on the desktop\n"
           "  --android-root DIR     where the Android folders live when emulating the phone\n"
           "  --channel china|google distribution channel (consent panel)\n"
           "  --ads on|off           use the ads service or run without one (scripts: off)\n"
           "  --help                 this text\n";
}

}  // namespace lumetta
