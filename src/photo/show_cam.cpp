/*
 * Writes pictures to disk by two independent routes. update polls the m_photo flag and leaves the
 * work to write_screenshot. MakeCameraImg does everything in one call: it gives the camera a fresh
 * render target, renders, copies the cut part into m_texture with the rows turned over, encodes
 * it, adds a line to the name list and writes the file. A step that fails there logs its reason
 * and returns false, and a stack object puts the camera's former target back on the way out.
 */
#include "photo/show_cam.h"

#include <cstring>
#include <fstream>

#include "photo/screen_capture.h"
#include "platform/android/android_paths.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/mesh.h"
#include "platform/files.h"
#include "platform/png_writer.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {

// Limits each side of a snapshot. At 16384x16384 the RGBA pixels take 1073741824 bytes, which
// still fits a 32-bit int.
constexpr int largest_target_px = 16384;

// Gives a camera back its render target however the snapshot ends.
class target_restorer {
public:
    explicit target_restorer(camera& cam) : m_cam(cam), m_target(cam.target) {}
    ~target_restorer() { m_cam.target = m_target; }
    target_restorer(const target_restorer&) = delete;
    target_restorer& operator=(const target_restorer&) = delete;

private:
    camera& m_cam;
    // A shared owner, so the former target stays alive while the camera points at another one.
    std::shared_ptr<render_texture> m_target;
};

}  // namespace

void show_cam::update() {
    if (!m_photo) return;
    // Cleared before the work, so a screenshot that fails is not tried again on the next frame.
    m_photo = false;
    engine* services = scene().services();
    if (!services) return;
    std::string error;
    if (write_screenshot(*services, m_filename, error))
        scene().log().info("screenshot " + screenshot_path(*services, m_filename).string());
    else
        scene().log().error("snapshot trigger on '" + owner().path() + "': screenshot '" + m_filename + "': " + error);
}

bool show_cam::MakeCameraImg(camera* mCam, int width, int height) {
    const std::string where = "camera snapshot on '" + owner().path() + "'";
    auto fail = [&](const std::string& why) {
        scene().log().error(where + ": " + why);
        return false;
    };
    engine* services = scene().services();
    if (!services) return fail("no engine services");
    if (!mCam) return fail("no camera");
    if (width <= 0 || height <= 0 || width > largest_target_px || height > largest_target_px)
        return fail("a " + std::to_string(width) + "x" + std::to_string(height) + " render is unusable");
    if (!services->render.render_camera_now) return fail("this program draws no picture");

    const std::filesystem::path log_path = services->folders.data / name_list;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    auto texture = std::make_shared<render_texture>();
    texture->width = width;
    texture->height = height;
    mCam->viewport = {0.0f, 0.0f, 1.0f, 1.0f};  // the whole render target
    // Built before the assignment below, because it records the target the camera holds at that
    // moment.
    target_restorer restore(*mCam);
    mCam->target = texture;

    // Each product truncated toward zero, as the pixel rectangle is read.
    const int cut_w = static_cast<int>(CutRect.z * w), cut_h = static_cast<int>(CutRect.w * h);
    const int cut_x = static_cast<int>(CutRect.x * w), cut_y = static_cast<int>(CutRect.y * h);
    // The copy loop does no bounds checks of its own, so the rectangle must lie inside the render.
    // For example, (0.25, 0.5, 0.5, 0.25) on 2048x1024 gives 1024x256 pixels at x 512, y 512,
    // which passes.
    if (cut_w <= 0 || cut_h <= 0 || cut_x < 0 || cut_y < 0 || cut_x + cut_w > width || cut_y + cut_h > height)
        return fail("the cut rectangle (" + std::to_string(CutRect.x) + ", " + std::to_string(CutRect.y) + ", " +
                    std::to_string(CutRect.z) + ", " + std::to_string(CutRect.w) + ") leaves the " +
                    std::to_string(width) + "x" + std::to_string(height) + " render");
    // A new image for each snapshot, so whoever still holds the previous m_texture keeps its
    // picture. If the render fails after this point, m_texture is left as a blank image of the cut
    // size.
    m_texture = std::make_shared<image_data>();
    m_texture->name = m_filename;
    m_texture->width = cut_w;
    m_texture->height = cut_h;
    m_texture->rgba.assign(static_cast<std::size_t>(cut_w) * static_cast<std::size_t>(cut_h) * 4, 0);

    std::string error;
    if (!services->render.render_camera_now(*mCam, error)) return fail("render: " + error);
    const std::size_t row_bytes = static_cast<std::size_t>(cut_w) * 4;
    if (texture->rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return fail("the render target came back without its pixels");
    // The target's rows run bottom-up; the image's top-down.
    for (int row = 0; row < cut_h; ++row) {
        // Row 0 of the image is the top row of the cut: with cut_y 512 and cut_h 256 it comes from
        // target row 767, and the last one, row 255, from target row 512.
        const std::size_t from = (static_cast<std::size_t>(cut_y + cut_h - 1 - row) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(cut_x)) * 4;
        std::memcpy(m_texture->rgba.data() + static_cast<std::size_t>(row) * row_bytes, texture->rgba.data() + from, row_bytes);
    }
    // Alpha is every fourth byte, starting at index 3; 255 makes the kept image opaque whatever
    // the render left there.
    for (std::size_t i = 3; i < m_texture->rgba.size(); i += 4) m_texture->rgba[i] = 255;
    // Drops the camera's and the local reference to the render target, so its pixels need not stay
    // in memory during encoding. The restorer still puts the former target back on return.
    mCam->target = nullptr;
    texture.reset();

    const std::vector<std::uint8_t> png = encode_png_rgba_as_rgb(m_texture->rgba.data(), cut_w, cut_h, row_bytes, false);
    if (png.empty()) return fail("PNG encoding of the " + std::to_string(cut_w) + "x" + std::to_string(cut_h) + " snapshot failed");
    const std::string name = m_filename + ".png";
    {
        std::ofstream list(log_path, std::ios::app | std::ios::binary);
        list << name << "\n";
        // Closing flushes the buffered line, so a write that fails shows in the stream state
        // tested next; left to the destructor, it would go unnoticed.
        list.close();
        if (!list) return fail("cannot append to the name list " + log_path.string());
    }
    const bool android = services->platform == platform_kind::android;
    const std::filesystem::path folder = android ? android_path(*services, android_snapshot_folder) : services->folders.data;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail("cannot create the folder " + folder.string() + ": " + ec.message());
    // Set before the write, so path_save() names the intended file even when writing it fails.
    Path_save = folder / name;
    scene().log().info(Path_save.string());
    if (!write_file_atomically(Path_save, png, error)) return fail(error);
    return true;
}

void show_cam::remap(const reference_map& refs) {
    for (camera*& c : m_cams) refs.fix(c);
}

}  // namespace lumetta
