// Pictures taken outside the photo panel's flow. A trigger: setting m_photo has the engine write a
// screenshot of the screen as shown to the file m_filename (bare names land in the photos folder)
// on the next frame, once per setting. And an offscreen snapshot: MakeCameraImg renders a camera
// into a render target of its own, keeps the CutRect part of it as m_texture, writes it as
// m_filename + ".png" (replacing the last one) and appends the name to the running list
// "test.txt" in the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

class camera;
struct image_data;

class show_cam : public component_base<show_cam> {
public:
    // Where snapshots go on the phone; elsewhere the data folder.
    static constexpr const char* android_snapshot_folder = "/mnt/sdcard/DCIM/Pexora";
    static constexpr const char* name_list = "test.txt";

    std::vector<camera*> m_cams;         // set in the scene
    std::shared_ptr<image_data> m_texture;  // the last snapshot, RGBA8 rows top-down, opaque
    std::int32_t m_size = 2048;          // read by no flow
    std::string m_filename = "photo";    // the trigger uses it as it is; snapshots add ".png"
    bool m_photo = false;                // the trigger
    // The part of the render kept, as fractions of its size (x, y, width, height), origin bottom-left.
    glm::vec4 CutRect{0.0f, 0.0f, 1.0f, 1.0f};

    void update() override;  // the trigger

    // Renders mCam at width x height and writes the cut part. Whatever happens, the camera ends
    // with the render target it had. False when a step failed; the error is in the engine log
    // and what was done before it stays done (the name list line comes before the image file).
    bool MakeCameraImg(camera* mCam, int width, int height);
    const std::filesystem::path& path_save() const { return Path_save; }

    void remap(const reference_map& refs) override;

private:
    std::filesystem::path Path_save;
};

}  // namespace lumetta
