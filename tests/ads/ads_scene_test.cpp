// The ads kinds in a scene description: the controller comes with the desktop's stand-in service
// and an ad_text control reaches it, so a button bound to show() shows the ad.
#include <gtest/gtest.h>

#include "ads/ad_text.h"
#include "ads_fixture.h"
#include "app/scene_builder.h"
#include "platform/engine.h"

namespace lumetta::testing {
namespace {

struct ads_scene_test : ads_test {
    ads_scene_test() { w.set_services(&services); }
    ~ads_scene_test() override { w.set_services(nullptr); }
    engine services{log};
};

TEST_F(ads_scene_test, TheControllerGetsTheStandInServiceAndAdTextReachesIt) {
    const scene_build_result built = build_scene_from_text(w, services, R"({
      "nodes": [
        {"name": "ads", "components": [{"type": "ad_rewarded"}]},
        {"name": "watch", "components": [{"type": "ad_text", "m_ad": "@ads"}]}
      ]})", "ads.json");
    std::string errors;
    for (const auto& e : built.errors) errors += e + "\n";
    ASSERT_TRUE(built.ok) << errors;
    auto* ad = built.root->find("ads")->get<ad_rewarded>();
    auto* text = built.root->find("watch")->get<ad_text>();
    ASSERT_NE(ad, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_ad, ad);
    auto* stand_in = dynamic_cast<local_ads_service*>(ad->service().get());
    ASSERT_NE(stand_in, nullptr);
    stand_in->options() = quick();
    controller = ad;
    built.root->set_active(true);
    ASSERT_TRUE(pump_until([&] { return loaded(); }));
    text->show();
    EXPECT_TRUE(stand_in->is_showing());
}

}  // namespace
}  // namespace lumetta::testing
