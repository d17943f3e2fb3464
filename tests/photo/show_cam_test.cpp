// The camera snapshot and the screenshot trigger, against a stand-in front end whose renders fill a
// target with a picture that says where each pixel came from: the cut rectangle, the files and the
// name list, the camera's render target afterwards whatever happened, and one screenshot per setting.
#include "photo/show_cam.h"

#include <gtest/gtest.h>

#include <fstream>

#include "photo/photo_studio.h"
#include "platform/mesh.h"
#include "platform/scene/render_components.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::png_size;

// The red and green of a rendered pixel at (x, y), origin bottom-left; blue marks the render.
glm::u8vec3 pixel_at(int x, int y) { return {std::uint8_t(x % 251), std::uint8_t(y % 241), 77}; }

struct snapshot : ::testing::Test {
    testing::studio_fixture fx;
    show_cam* snap = nullptr;
    int renders = 0;
    // Read afresh at each render, so a test can flip it between calls. A refused render has
    // already been counted in renders by then.
    bool fail_render = false;
    glm::ivec2 rendered_size{0, 0};
    std::vector<std::string> screenshots;

    snapshot() {
        fx.services.folders.photos = fx.folder.path() / "photos";
        snap = &fx.w->create_node("snapshot", fx.studio)->add_component<show_cam>();
        snap->m_cams = {fx.cam};
        render_services& r = fx.services.render;
        // Refusing a camera without a target means that a successful snapshot also proves show_cam
        // gave the camera a target before asking for the render.
        r.render_camera_now = [this](camera& cam, std::string& error) {
            ++renders;
            if (fail_render || !cam.target) {
                error = "told to fail";
                return false;
            }
            render_texture& t = *cam.target;
            rendered_size = {t.width, t.height};
            t.rgba.resize(static_cast<std::size_t>(t.width) * t.height * 4);
            for (int y = 0; y < t.height; ++y)
                for (int x = 0; x < t.width; ++x) {
                    const glm::u8vec3 c = pixel_at(x, y);
                    // Row 0 is the bottom row, so (x, y) starts at byte (y * width + x) * 4: in a
                    // render 100 wide, pixel (10, 3) starts at (300 + 10) * 4 = 1240.
                    std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * t.width + x) * 4];
                    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 0;  // alpha as a render leaves it
                }
            ++t.rendered_frames;
            return true;
        };
        r.capture_screen = [this](std::vector<std::uint8_t>& rgba, glm::ivec2& size, std::string&) {
            screenshots.push_back("screen");
            // No camera snapshot here is asked for at 8 x 4, so a PNG of that size can only have
            // come from this capture.
            size = {8, 4};
            rgba.assign(8 * 4 * 4, 200);
            return true;
        };
        fx.frames(1);
    }

    fs::path data() const { return fx.folder.path(); }
    // Reads the list anew on each call. If the file does not exist, the first getline fails and
    // the result is empty, so a missing list and an empty one look the same.
    std::vector<std::string> name_list() const {
        std::ifstream in(data() / show_cam::name_list);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// The cut holds x, y, width and height as fractions of the render; image and from are the same
// rectangle in whole pixels. For 1000 x 800 and a cut of 0.25, 0.5, 0.5, 0.5 the part kept starts
// at (250, 400) and measures 500 x 400.
struct cut_case {
    glm::vec4 cut;
    glm::ivec2 render;
    glm::ivec2 image;
    glm::ivec2 from;  // bottom-left of the part kept, in the render's pixels
};

class snapshot_cut : public snapshot, public ::testing::WithParamInterface<cut_case> {};

TEST_P(snapshot_cut, keeps_the_cut_rectangle_of_a_render_of_the_size_asked) {
    const cut_case c = GetParam();
    snap->CutRect = c.cut;
    ASSERT_TRUE(snap->MakeCameraImg(fx.cam, c.render.x, c.render.y));
    EXPECT_EQ(rendered_size, c.render);
    ASSERT_NE(snap->m_texture, nullptr);
    const image_data& img = *snap->m_texture;
    // This must be an ASSERT: the probes below index the pixels by the expected size, and a
    // smaller image would be read past its end.
    ASSERT_EQ(glm::ivec2(img.width, img.height), c.image);
    // The image runs top-down: its first row is the top row of the part kept.
    auto at = [&](int x, int row) { return &img.rgba[(static_cast<std::size_t>(row) * img.width + x) * 4]; };
    // Opposite corners expose a shifted or flipped cut, and the middle a wrong row stride. The
    // halving is integer division, so 33 x 9 is probed at (16, 4).
    for (glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(c.image.x - 1, c.image.y - 1), c.image / 2}) {
        // Turns a top-down image row into a bottom-up render row. With from.y = 400 and a height
        // of 400, image row 0 is render row 799 and image row 399 is render row 400.
        const glm::u8vec3 want = pixel_at(c.from.x + p.x, c.from.y + c.image.y - 1 - p.y);
        const std::uint8_t* got = at(p.x, p.y);
        EXPECT_EQ(glm::u8vec3(got[0], got[1], got[2]), want) << p.x << "," << p.y;
        EXPECT_EQ(got[3], 255);  // a snapshot is opaque
    }
    EXPECT_EQ(png_size(data() / "photo.png"), c.image);
    EXPECT_EQ(snap->path_save(), data() / "photo.png");
}

// In the last case 0.333 * 100 = 33.3 gives 33 and 0.333 * 30 = 9.99 gives 9; rounding to nearest
// would give a height of 10 and fail.
INSTANTIATE_TEST_SUITE_P(
    cases, snapshot_cut,
    ::testing::Values(cut_case{{0, 0, 1, 1}, {2048, 2048}, {2048, 2048}, {0, 0}},
                      cut_case{{0.25f, 0.5f, 0.5f, 0.5f}, {1000, 800}, {500, 400}, {250, 400}},
                      cut_case{{0.1f, 0.1f, 0.333f, 0.333f}, {100, 30}, {33, 9}, {10, 3}}));  // truncated

TEST_F(snapshot, two_snapshots_leave_one_file_and_two_lines_in_the_name_list) {
    snap->m_filename = "still";
    ASSERT_TRUE(snap->MakeCameraImg(fx.cam, 64, 32));
    ASSERT_TRUE(snap->MakeCameraImg(fx.cam, 40, 20));
    // The two snapshots differ in size so that this shows the second replaced the first, while the
    // list below gains a line each time.
    EXPECT_EQ(png_size(data() / "still.png"), glm::ivec2(40, 20));
    EXPECT_EQ(name_list(), (std::vector<std::string>{"still.png", "still.png"}));
}

TEST_F(snapshot, the_camera_gets_its_render_target_back_whatever_happens) {
    auto own = std::make_shared<render_texture>();
    own->width = own->height = 16;
    struct failure_case {
        const char* name;
        std::function<void()> arrange;
        // Serves as the expected return value too, and as whether photo.png may exist: the file
        // and its list line come together or not at all.
        bool writes_list_line;
    };
    // A directory at the list's path keeps it from being opened as a file. The last cut starts at
    // 0.5 and is 0.75 wide, so it ends at 1.25, beyond the render's right edge at 1.
    const failure_case cases[] = {
        {"success", [] {}, true},
        {"render fails", [this] { fail_render = true; }, false},
        {"name list cannot be written", [this] { fs::create_directories(data() / show_cam::name_list); }, false},
        {"cut rectangle outside the render", [this] { snap->CutRect = {0.5f, 0.5f, 0.75f, 0.5f}; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fail_render = false;
        snap->CutRect = {0, 0, 1, 1};
        // The path may hold a file, the directory an earlier case made, or nothing; remove_all
        // handles all three without an error.
        fs::remove_all(data() / show_cam::name_list);
        fs::remove(data() / "photo.png");
        c.arrange();
        for (std::shared_ptr<render_texture> before : {std::shared_ptr<render_texture>(), own}) {
            fx.cam->target = before;
            const bool ok = snap->MakeCameraImg(fx.cam, 32, 16);
            EXPECT_EQ(ok, c.writes_list_line);
            // Comparing shared pointers compares addresses, so the very same target must come
            // back, not an equal one, and a null must come back as null.
            EXPECT_EQ(fx.cam->target, before);
            EXPECT_EQ(fs::exists(data() / "photo.png"), ok);
        }
    }
    fx.cam->target = nullptr;
}

TEST_F(snapshot, on_android_the_file_goes_to_the_phones_folder_and_the_list_stays_in_the_data_folder) {
    fx.services.platform = platform_kind::android;
    // Platform and root change after show_cam was created, so the destination has to be chosen
    // when the snapshot is taken. The root goes in front of the phone's absolute path and keeps
    // the test inside its temporary folder.
    fx.services.folders.android_root = fx.folder.path() / "android";
    ASSERT_TRUE(snap->MakeCameraImg(fx.cam, 20, 10));
    EXPECT_EQ(png_size(fx.folder.path() / "android/mnt/sdcard/DCIM/Pexora/photo.png"), glm::ivec2(20, 10));
    EXPECT_FALSE(fs::exists(data() / "photo.png"));
    EXPECT_EQ(name_list(), std::vector<std::string>{"photo.png"});
}

TEST_F(snapshot, the_trigger_takes_one_screenshot_per_setting_named_exactly_as_set) {
    snap->m_photo = true;
    // Setting the trigger again before a frame has run adds nothing: it is a flag, not a count.
    snap->m_photo = true;
    fx.frames(1);
    EXPECT_FALSE(snap->m_photo);
    // Two further frames with the flag down must not capture again.
    fx.frames(2);
    EXPECT_EQ(screenshots.size(), 1u);
    EXPECT_EQ(png_size(fx.services.folders.photos / "photo"), glm::ivec2(8, 4));  // no extension added
    snap->m_photo = true;
    fx.frames(1);
    EXPECT_EQ(screenshots.size(), 2u);
    EXPECT_EQ(renders, 0);  // the trigger is a screenshot, not a camera render
}

}  // namespace
}  // namespace lumetta
