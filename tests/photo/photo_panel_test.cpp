// The quality chooser and the photo panel in the whole studio, driven through the shipped layouts
// as a user drives them, with a stand-in front end that records what the screen held at each
// capture: the photo's size, its file and name, the resolution and controls afterwards, failures,
// the notice, the culling masks, the roll slider and the Android paths.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ads/ad_rewarded.h"
#include "core/bone_angle.h"
#include "core/sys.h"
#include "core/ui_double_select.h"
#include "studio/ui_player.h"
#include "photo/photo_shutter.h"
#include "photo/photo_studio.h"
#include "photo/ui_photo.h"
#include "platform/android/bridge_provider.h"
#include "platform/android/desktop_bridge.h"
#include "platform/ads/local_ads_service.h"
#include "platform/scene/render_components.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::photo_studio;
using testing::photo_studio_options;
using testing::png_size;
using strings = std::vector<std::string>;

constexpr glm::ivec2 native{2400, 1080};
constexpr glm::ivec2 working{1333, 600};  // 600 high, as the hub computes it for the native size

// ---------------------------------------------------------------------------------------------
// A photo from start to end
// ---------------------------------------------------------------------------------------------

struct quality_case {
    bool hd;
    glm::ivec2 photo_size;
};

class photo_quality : public ::testing::TestWithParam<quality_case> {};

TEST_P(photo_quality, the_photo_has_the_chosen_size_no_controls_and_the_studio_returns_to_framing) {
    const quality_case q = GetParam();
    photo_studio s;
    ASSERT_EQ(s.resolution(), working);
    ASSERT_TRUE(s.take_photo(q.hd));
    // The notice's OK hides the controls (and for HD raises the resolution); the shutter then shoots.
    ASSERT_EQ(s.captures.size(), 1u);
    const auto& c = s.captures[0];
    EXPECT_EQ(c.resolution, q.photo_size);
    EXPECT_FALSE(c.controls_shown);
    EXPECT_FALSE(c.dialog_shown);
    EXPECT_FALSE(c.main_view_shown);

    EXPECT_EQ(photo_studio::files_in(s.photos()), strings{"Girl_20240305091507.png"});
    EXPECT_EQ(png_size(s.photos() / "Girl_20240305091507.png"), q.photo_size);
    // Off the phone: the name, and the folder it is in.
    EXPECT_EQ(s.des().text, "Girl_20240305091507.png\nSaved in " + s.photos().string());
    EXPECT_TRUE(s.panel().last_error().empty());

    // Back to the working resolution at once, the controls back 0.2 s later.
    EXPECT_EQ(s.resolution(), working);
    EXPECT_FALSE(s.controls().active_in_hierarchy());
    s.frames(9);
    EXPECT_FALSE(s.controls().active_in_hierarchy());
    s.frames(5);
    EXPECT_TRUE(s.controls().active_in_hierarchy());
    EXPECT_FALSE(s.panel().m_show_root->active_in_hierarchy());
    EXPECT_EQ(s.resolution(), working);
    EXPECT_EQ(s.captures.size(), 1u);  // one photo per confirmation
}

INSTANTIATE_TEST_SUITE_P(hd_and_low, photo_quality,
                         ::testing::Values(quality_case{true, native}, quality_case{false, working}),
                         [](const auto& info) { return std::string(info.param.hd ? "hd" : "low"); });

TEST(photo_panel, photos_of_the_same_second_never_replace_each_other) {
    photo_studio s;
    ASSERT_TRUE(s.take_photo(false));
    s.frames(15);
    std::ofstream(s.photos() / "Girl_20240305091507_3.png") << "someone else's";
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(s.press("root/photo"));
        ASSERT_TRUE(s.press("plane/ok"));
        s.frames(15);
    }
    EXPECT_EQ(photo_studio::files_in(s.photos()),
              (strings{"Girl_20240305091507.png", "Girl_20240305091507_2.png", "Girl_20240305091507_3.png",
                       "Girl_20240305091507_4.png"}));
    EXPECT_EQ(s.des().text, "Girl_20240305091507_4.png\nSaved in " + s.photos().string());
    std::ifstream kept(s.photos() / "Girl_20240305091507_3.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");

    // The next second starts a new name.
    s.clock.tm_sec = 8;
    ASSERT_TRUE(s.press("root/photo"));
    ASSERT_TRUE(s.press("plane/ok"));
    s.frames(2);
    EXPECT_EQ(s.des().text, "Girl_20240305091508.png\nSaved in " + s.photos().string());
}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------

struct failure_case {
    const char* name;
    bool block_folder;   // the photos folder cannot be made (a file stands where it would go)
    bool fail_capture;   // the renderer cannot give a picture
};

class photo_failure : public ::testing::TestWithParam<failure_case> {};

TEST_P(photo_failure, restores_resolution_and_controls_says_so_on_screen_and_leaves_no_file) {
    const failure_case f = GetParam();
    photo_studio s;
    if (f.block_folder) std::ofstream(s.photos()) << "a file, not a folder";
    else fs::create_directories(s.photos());
    s.fail_capture = f.fail_capture;
    ASSERT_TRUE(s.take_photo(true));

    EXPECT_FALSE(s.panel().last_error().empty());
    EXPECT_TRUE(s.app->log().contains("the photo was not saved"));
    EXPECT_EQ(s.resolution(), working);
    s.frames(14);
    EXPECT_TRUE(s.controls().active_in_hierarchy());
    EXPECT_EQ(s.resolution(), working);
    const std::string message = s.hub().get_language(ui_photo::text_failed);
    EXPECT_NE(message, "null");
    EXPECT_EQ(s.des().text.substr(0, message.size()), message);
    if (!f.block_folder) {
        EXPECT_TRUE(photo_studio::files_in(s.photos()).empty());  // no partial file either
    }

    // A good photo afterwards says where it went, in the label's own colour again.
    if (f.block_folder) fs::remove(s.photos());
    s.fail_capture = false;
    const glm::vec4 warning = s.des().color;
    ASSERT_TRUE(s.press("root/photo"));
    ASSERT_TRUE(s.press("plane/ok"));
    s.frames(1);
    EXPECT_EQ(s.des().text, "Girl_20240305091507.png\nSaved in " + s.photos().string());
    EXPECT_NE(s.des().color, warning);
}

INSTANTIATE_TEST_SUITE_P(each, photo_failure,
                         ::testing::Values(failure_case{"unwritable_folder", true, false},
                                           failure_case{"renderer_fails", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The notice, the main view, the culling masks, the roll
// ---------------------------------------------------------------------------------------------

TEST(photo_panel, the_notice_is_translated_and_its_close_buttons_leave_framing_as_it_was) {
    for (const char* close : {"plane/close", "double_select/close"}) {
        SCOPED_TRACE(close);
        photo_studio s;
        ASSERT_TRUE(s.press("tool/photo"));
        ASSERT_TRUE(s.press("plane/hd"));
        ASSERT_TRUE(s.press("root/photo"));
        ASSERT_TRUE(s.dialog().active_in_hierarchy());
        EXPECT_EQ(s.hub().m_double_select->m_text->text, s.hub().get_language(ui_photo::text_notice));
        EXPECT_NE(s.hub().m_double_select->m_text->text, "null");
        ASSERT_TRUE(s.press(close));
        s.frames(30);
        EXPECT_FALSE(s.dialog().active_in_hierarchy());
        EXPECT_TRUE(s.controls().active_in_hierarchy());
        EXPECT_EQ(s.resolution(), working);
        EXPECT_TRUE(s.captures.empty());
    }
}

TEST(photo_panel, hides_the_main_view_and_the_gizmos_while_shown_and_shows_them_after) {
    photo_studio s;
    camera& cam = *s.hub().m_player_cam;
    node& main_view = s.hub().m_ui_player->owner();
    ASSERT_TRUE(s.press("tool/photo"));
    EXPECT_TRUE(main_view.active_in_hierarchy());  // the chooser opens over the main view
    ASSERT_TRUE(s.press("plane/low"));
    EXPECT_FALSE(main_view.active_in_hierarchy());
    EXPECT_EQ(static_cast<std::int32_t>(cam.culling_mask), -33);
    EXPECT_FALSE(s.panel().m_is_hd);
    ASSERT_TRUE(s.press("root/close"));
    EXPECT_TRUE(main_view.active_in_hierarchy());
    EXPECT_FALSE(s.panel().owner().active_in_hierarchy());
    EXPECT_EQ(static_cast<std::int32_t>(cam.culling_mask), -17);
}

TEST(photo_panel, the_roll_slider_opens_at_the_cameras_roll_and_turns_it) {
    photo_studio s;
    bone_angle& roll = *s.hub().m_player_cam->owner().get<bone_angle>();
    roll.m_angle.z = 30.0f;  // as the camera panel leaves it
    ASSERT_TRUE(s.press("tool/photo"));
    ASSERT_TRUE(s.press("plane/low"));
    slider& value = *s.panel().owner().find("root/rot/value")->get<slider>();
    EXPECT_FLOAT_EQ(value.value(), 30.0f);
    EXPECT_FLOAT_EQ(roll.m_angle.z, 30.0f);  // binding wrote nothing back
    ASSERT_TRUE(s.act("slide", "root/rot/value -45"));
    EXPECT_NEAR(roll.m_angle.z, -45.0f, 0.5f);
}

// The stand-in ads service of a studio, with its timings set before the scene starts.
std::function<void(studio_app&)> ads_timing(double start_s, double load_s) {
    return [=](studio_app& app) {
        auto* ads = app.scene().root().get_in_children<ad_rewarded>(true);
        ASSERT_NE(ads, nullptr);
        auto* service = dynamic_cast<local_ads_service*>(ads->service().get());
        ASSERT_NE(service, nullptr);
        service->options().start_s = start_s;
        service->options().load_s = load_s;
    };
}

TEST(photo_panel, hd_opens_the_panel_at_once_when_no_ad_can_play) {
    struct ads_case {
        const char* name;
        bool ads;
    };
    for (const ads_case a : {ads_case{"ads off", false}, ads_case{"ads on, none loaded yet", true}}) {
        SCOPED_TRACE(a.name);
        photo_studio_options o;
        o.ads = a.ads;
        if (a.ads) o.before_start = ads_timing(0.0, 3600.0);
        photo_studio s(o);
        ASSERT_NE(s.hub().m_ad, nullptr);
        EXPECT_EQ(s.hub().m_ad->service() != nullptr, a.ads);
        ASSERT_TRUE(s.take_photo(true));
        ASSERT_EQ(s.captures.size(), 1u);
        EXPECT_EQ(s.captures[0].resolution, native);
    }
}

TEST(photo_panel, a_loaded_ad_plays_over_the_panel_already_open_in_hd_and_the_photo_follows_it) {
    photo_studio_options o;
    o.ads = true;
    o.before_start = ads_timing(0.0, 0.0);
    photo_studio s(o);
    ad_rewarded& ad = *s.hub().m_ad;
    // The load's answer comes from the service's worker thread: wait for it as long as a loaded
    // machine may take, not a fixed number of frames.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ad.current_state() != ad_rewarded::state::Loaded && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        s.frames(1);
    }
    ASSERT_EQ(ad.current_state(), ad_rewarded::state::Loaded);
    ASSERT_TRUE(s.press("tool/photo"));
    ASSERT_TRUE(s.press("plane/hd"));
    EXPECT_TRUE(s.panel().owner().active_in_hierarchy());
    EXPECT_TRUE(s.panel().m_is_hd);
    auto& service = dynamic_cast<local_ads_service&>(*ad.service());
    EXPECT_TRUE(service.is_showing());
    // The advertisement covers the screen until it is closed; nothing of the photo waited for it.
    ASSERT_TRUE(s.press("local_ad/close"));
    ASSERT_TRUE(s.press("root/photo"));
    ASSERT_TRUE(s.press("plane/ok"));
    s.frames(1);
    ASSERT_EQ(s.captures.size(), 1u);
    EXPECT_EQ(s.captures[0].resolution, native);
}

// ---------------------------------------------------------------------------------------------
// A front end that draws every frame: the shutter waits for a frame of the size asked for
// ---------------------------------------------------------------------------------------------

TEST(photo_shutter, waits_for_a_frame_drawn_at_the_requested_resolution_before_it_shoots) {
    photo_studio s;
    render_services& r = s.app->services().render;
    r.draws_every_frame = true;
    ASSERT_TRUE(s.take_photo(true));
    s.frames(3);
    EXPECT_TRUE(s.captures.empty());
    r.frame_drawn(working);  // an old-size frame: the switch to HD has not shown yet
    s.frames(1);
    EXPECT_TRUE(s.captures.empty());
    r.frame_drawn(native);
    s.frames(1);
    ASSERT_EQ(s.captures.size(), 1u);
    EXPECT_EQ(s.captures[0].resolution, native);
    EXPECT_FALSE(s.captures[0].controls_shown);
}

TEST(photo_shutter, a_front_end_that_never_draws_the_size_is_not_waited_for_forever) {
    photo_studio s;
    s.app->services().render.draws_every_frame = true;
    const float wait_s = s.panel().m_show_root->get<photo_shutter>()->m_max_wait_s;
    ASSERT_TRUE(s.take_photo(true));
    s.frames(static_cast<int>(wait_s * 60.0f) + 2);
    ASSERT_EQ(s.captures.size(), 1u);
    EXPECT_TRUE(s.app->log().contains("capturing anyway"));
    EXPECT_EQ(photo_studio::files_in(s.photos()).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The phone's paths (--platform android on the desktop)
// ---------------------------------------------------------------------------------------------

// The desktop bridge, with every call written down.
class recording_bridge final : public android_bridge {
public:
    recording_bridge(engine& e, std::shared_ptr<strings> calls)
        : m_inner(e.log(), e.folders.photos), m_calls(std::move(calls)) {}
    bridge_result find_class(const std::string& name) override { return m_inner.find_class(name); }
    bridge_result get_static_field(bridge_handle cls, const std::string& name, const std::string& sig) override {
        return m_inner.get_static_field(cls, name, sig);
    }
    bridge_result call_static(bridge_handle cls, const std::string& name, const std::string& sig,
                              const std::vector<bridge_value>& args) override {
        std::string line = m_inner.describe(cls) + "." + name;
        for (const auto& a : args) {
            line += " " + describe_value(a);
            if (const auto* texts = std::get_if<std::vector<std::string>>(&a))
                for (const auto& t : *texts) line += " \"" + t + "\"";
        }
        m_calls->push_back(line);
        return m_inner.call_static(cls, name, sig, args);
    }
    bridge_result call(bridge_handle object, const std::string& name, const std::string& sig,
                       const std::vector<bridge_value>& args) override {
        m_calls->push_back(name);
        return m_inner.call(object, name, sig, args);
    }
    void release(bridge_handle h) override { m_inner.release(h); }
    std::size_t live_handles() const override { return m_inner.live_handles(); }
    std::string describe(bridge_handle h) const override { return m_inner.describe(h); }
    ~recording_bridge() override { m_calls->push_back("live handles at the end: " + std::to_string(live_handles())); }

private:
    desktop_bridge m_inner;
    std::shared_ptr<strings> m_calls;
};

TEST(photo_panel, on_android_the_photo_goes_to_the_dcim_folder_and_is_announced_to_the_media_scanner) {
    auto calls = std::make_shared<strings>();
    set_android_bridge_factory([calls](engine& e) { return std::make_unique<recording_bridge>(e, calls); });
    struct reset_factory {
        ~reset_factory() { set_android_bridge_factory(nullptr); }
    } reset;
    photo_studio_options o;
    o.platform = "android";
    photo_studio s(o);
    ASSERT_TRUE(s.take_photo(false));

    const fs::path folder = s.folder.path() / "android" / "sdcard" / "DCIM" / "lumetta";
    const fs::path photo = folder / "Girl_20240305091507.png";
    EXPECT_EQ(png_size(photo), working);
    EXPECT_TRUE(photo_studio::files_in(s.photos()).empty());
    EXPECT_EQ(s.des().text, photo.string());  // the full path on the phone
    EXPECT_TRUE(s.app->log().contains("updatePhoto"));
    EXPECT_EQ(*calls, (strings{"getApplicationContext",
                                "class android.media.MediaScannerConnection.scanFile object #3 String[1] \"" +
                                    photo.string() + "\" null null",
                                "live handles at the end: 0"}));
}

}  // namespace
}  // namespace lumetta
