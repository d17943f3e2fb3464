/*
 * Turns what the front end's render services hand back into PNG bytes, by two routes. The scene
 * route encodes rows as the renderer delivers them; the screen route takes the whole RGBA picture,
 * checks its size, encodes it and goes on to write a file. In both, an empty byte vector is the
 * sign of failure and error holds the reason, so the vector is tested before it is used.
 */
#include "photo/screen_capture.h"

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/png_writer.h"

namespace lumetta {

namespace {

std::vector<std::uint8_t> capture_png(const render_services::capture_fn& capture, glm::ivec2& size, std::string& error) {
    if (!capture) {
        error = "this program draws no picture";
        return {};
    }
    std::vector<std::uint8_t> rgba;
    if (!capture(rgba, size, error)) return {};
    const std::size_t stride = static_cast<std::size_t>(size.x) * 4;
    // The encoder is told to read stride bytes for each of size.y rows, so a short buffer has to
    // stop here: 1920x1080 needs 7680 * 1080 = 8294400 bytes.
    if (size.x <= 0 || size.y <= 0 || rgba.size() < stride * static_cast<std::size_t>(size.y)) {
        error = "the renderer handed back " + std::to_string(rgba.size()) + " bytes for a " + std::to_string(size.x) +
                "x" + std::to_string(size.y) + " picture";
        return {};
    }
    std::vector<std::uint8_t> png = encode_png_rgba_as_rgb(rgba.data(), size.x, size.y, stride, true);
    if (png.empty())
        error = "PNG encoding of a " + std::to_string(size.x) + "x" + std::to_string(size.y) + " picture failed";
    return png;
}

}  // namespace

std::vector<std::uint8_t> capture_scene_png(engine& e, glm::ivec2& size, std::string& error) {
    if (!e.render.capture_scene) {
        error = "this program draws no picture";
        return {};
    }
    std::vector<std::uint8_t> png;
    // Encoded while the renderer reads it out a group of rows at a time: a photo is never in
    // memory whole, only its file is.
    const auto take = [&](glm::ivec2 picture, const render_services::rows_fn& rows, std::string& why) {
        // The caller learns the size only through this assignment; it keeps its old value if the
        // renderer never calls take.
        size = picture;
        png = encode_png_rgba_rows_as_rgb(picture.x, picture.y, true, rows);
        if (png.empty())
            why = "PNG encoding of a " + std::to_string(picture.x) + "x" + std::to_string(picture.y) + " picture failed";
        return !png.empty();
    };
    // The renderer may report a failure after take has already filled png; clearing it keeps empty
    // as the one sign of failure.
    if (!e.render.capture_scene(take, error)) png.clear();
    return png;
}

std::filesystem::path screenshot_path(const engine& e, const std::filesystem::path& file) {
    // "a.png" goes under the photos folder, while "shots/a.png" has a parent path and is used as
    // given, relative to the working directory.
    return file.has_parent_path() || file.is_absolute() ? file : e.folders.photos / file;
}

bool write_screenshot(engine& e, const std::filesystem::path& file, std::string& error) {
    const std::filesystem::path path = screenshot_path(e, file);
    glm::ivec2 size{0, 0};
    const std::vector<std::uint8_t> png = capture_png(e.render.capture_screen, size, error);
    if (png.empty()) return false;
    // The photos folder is the studio's own and made on demand; any other folder must exist.
    std::error_code ec;
    if (path.parent_path() == e.folders.photos) std::filesystem::create_directories(path.parent_path(), ec);
    // ec is still clear when the branch above was skipped, so this reports only a folder that
    // could not be created.
    if (ec) {
        error = "cannot create the folder " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    return write_file_atomically(path, png, error);
}

}  // namespace lumetta
