// A small studio built in code for tests: the hub with a camera rig, light root and the three light
// templates, a background root with two backdrops, a volume with the five effects, two models with
// head, eyes and an expression mesh, the save panel, and a real store in a temporary folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "background/ui_back.h"
#include "core/bone_angle.h"
#include "character/girl.h"
#include "core/sys.h"
#include "core/ui_cam_rot.h"
#include "persistence/ui_save.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/persistent_store.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/ui/label.h"

namespace lumetta::testing {

// A folder below the system temp folder, removed with the object.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct studio_fixture {
    explicit studio_fixture(int blend_shapes = 6);
    ~studio_fixture();

    // Runs n frames of 1/60 s.
    void frames(int n = 1);
    girl& model(int i) { return *girls[static_cast<std::size_t>(i)]; }
    std::size_t light_count() const;

    temp_folder folder;
    engine_log log;
    engine services{log};
    std::unique_ptr<persistent_store> store;
    std::unique_ptr<world> w;
    node* studio = nullptr;
    sys* hub = nullptr;
    camera* cam = nullptr;
    node* rig = nullptr;
    node* light_root = nullptr;
    node* back_root = nullptr;
    volume* vol = nullptr;
    ui_save* save = nullptr;
    ui_cam_rot* cam_rot = nullptr;
    ui_back* back_panel = nullptr;
    node* ui_root = nullptr;
    std::vector<girl*> girls;
};

}  // namespace lumetta::testing
