// The rewarded ad controller on the desktop's stand-in service: its states, the exact debug lines
// of every event, injected failures at each step, and continuations that arrive only through the
// main-thread queue.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/ad_text.h"
#include "ads_fixture.h"

namespace lumetta::testing {
namespace {

using state = ad_rewarded::state;
using namespace std::chrono_literals;

// The debug text holding these lines, each ended by a line break as the hub writes them.
std::string text(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The line of an impression with the stand-in's data for the ad unit.
std::string impression_line(const local_ads_service::settings& s) {
    nlohmann::json data = s.impression_data;
    data["ad_unit_id"] = "Rewarded_Android";
    return "Impression event from ad unit id Rewarded_Android " + data.dump(4);
}

using ad_rewarded_test = ads_test;

TEST_F(ad_rewarded_test, StartsTheServiceWithTheBuildsGameIdThenLoadsTheOneAd) {
    local_ads_service::settings s = quick();
    s.load_s = 0.3;  // long enough to be seen loading
    ad_rewarded& ad = make_controller(s);
    EXPECT_EQ(ad.ad_unit_id(), "Rewarded_Android");
    EXPECT_EQ(ad.game_id(), LUMETTA_ADS_GAME_ID);

    std::vector<state> seen{ad.current_state()};
    ASSERT_TRUE(pump_until([&] {
        if (ad.current_state() != seen.back()) seen.push_back(ad.current_state());
        return ad.current_state() == state::Loaded;
    }));
    EXPECT_EQ(seen, (std::vector<state>{state::Starting, state::Loading, state::Loaded}));
    EXPECT_EQ(service->starts_requested(), 1);
    EXPECT_EQ(service->started_game_id(), LUMETTA_ADS_GAME_ID);
    EXPECT_EQ(service->loads_requested(), 1);
    EXPECT_EQ(debug->text, text({"Ad loaded"}));
}

TEST_F(ad_rewarded_test, AShownAdWritesImpressionRewardCloseAndShownThenReloadsByItself) {
    ad_rewarded& ad = make_controller();
    ASSERT_TRUE(pump_until([&] { return loaded(); }));
    ad.ShowAd();
    EXPECT_EQ(ad.current_state(), state::Showing);
    ASSERT_TRUE(pump_until([&] { return debug->text.find("Received reward") != std::string::npos; }));
    service->close();
    ASSERT_TRUE(pump_until([&] { return loaded(); }));
    EXPECT_EQ(debug->text, text({"Ad loaded", impression_line(service->options()),
                                 "Received reward: type:coins; amount:10", "Ad has closed", "Ad shown!", "Ad loaded"}));
    // The second load was the service's automatic reload: the controller asked for one load only.
    EXPECT_EQ(service->loads_requested(), 2);

    // The reloaded ad shows again, and closes by itself once played.
    service->options().close_when_played = true;
    debug->text.clear();
    ad.ShowAd();
    ASSERT_TRUE(pump_until([&] { return debug->text.find("Ad shown!") != std::string::npos; }));
    EXPECT_EQ(debug->text, text({impression_line(service->options()), "Received reward: type:coins; amount:10",
                                 "Ad has closed", "Ad shown!"}));
}

TEST_F(ad_rewarded_test, EventLinesAreExactlyAsSpecified) {
    local_ads_service::settings s = quick();
    s.impression_data = nullptr;
    s.play_s = 60.0;  // closed before it has played: no reward
    ad_rewarded& ad = make_controller(s);
    ASSERT_TRUE(pump_until([&] { return loaded(); }));
    debug->text.clear();
    ad.ShowAd();
    ASSERT_TRUE(pump_until([&] { return !debug->text.empty(); }));
    service->click();
    ASSERT_TRUE(pump_until([&] { return debug->text.find("clicked") != std::string::npos; }));
    service->close();
    ASSERT_TRUE(pump_until([&] { return debug->text.find("Ad shown!") != std::string::npos; }));
    EXPECT_EQ(debug->text, text({"Impression event from ad unit id Rewarded_Android null", "Ad has been clicked",
                                 "Ad has closed", "Ad shown!"}));

    // The handlers themselves, for the texts the stand-in never sends.
    debug->text.clear();
    ad.UserRewarded("gems", "2.5");
    ad.AdFailedLoad("Network error");
    ad.AdFailedShow({ads_error_kind::show, "Ad expired"});
    const nlohmann::json data = {{"revenue", 0.01}};
    ad.ImpressionEvent("Other_Unit", &data);
    EXPECT_EQ(debug->text, text({"Received reward: type:gems; amount:2.5", "Failed to load ad", "Network error",
                                 "Ad expired", "Impression event from ad unit id Other_Unit {\n    \"revenue\": 0.01\n}"}));
}

TEST_F(ad_rewarded_test, InjectedFailuresWriteTheirLinesAndLeaveTheRightState) {
    struct failure_case {
        const char* name;
        std::function<void(local_ads_service::settings&)> inject;
        std::string lines;
        state final_state;
        bool has_ad;
        int loads;
    };
    const failure_case cases[] = {
        {"start-up", [](auto& s) { s.fail_start = "Game ID 0 is not valid"; },
         text({"Initialization Failed: Game ID 0 is not valid"}), state::Failed, false, 0},
        {"ad creation", [](auto& s) { s.fail_create = "Unknown ad unit"; },
         text({"Initialization Failed: Unknown ad unit"}), state::Failed, false, 0},
        {"subscription", [](auto& s) { s.fail_subscribe = "Event hub closed"; },
         text({"Initialization Failed: Event hub closed"}), state::Failed, true, 0},
        {"load", [](auto& s) { s.fail_loads = 1, s.load_failure_message = "No fill"; },
         text({"Failed to load ad", "No fill"}), state::Loading, true, 1},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        debug->text.clear();
        log.clear_recent();
        local_ads_service::settings s = quick();
        c.inject(s);
        ad_rewarded& ad = make_controller(s);
        ASSERT_TRUE(pump_until([&] { return !debug->text.empty(); }));
        pump_for(30ms);  // no retry, no further line
        EXPECT_EQ(debug->text, c.lines);
        EXPECT_EQ(ad.current_state(), c.final_state);
        EXPECT_EQ(service->starts_requested(), 1);
        EXPECT_EQ(service->loads_requested(), c.loads);
        // Showing now does nothing on screen; without an ad object the engine log says why.
        ad.ShowAd();
        pump_for(10ms);
        EXPECT_EQ(debug->text, c.lines);
        EXPECT_EQ(log.contains("ShowAd: there is no rewarded ad"), !c.has_ad);
        EXPECT_FALSE(service->is_showing());
        w.destroy(&ad.owner());
        frame();
    }
}

TEST_F(ad_rewarded_test, AShowFailureWritesItsMessageAndNothingElse) {
    ad_rewarded& ad = make_controller();
    ASSERT_TRUE(pump_until([&] { return loaded(); }));
    service->options().fail_show = "The ad has expired";
    debug->text.clear();
    ad.ShowAd();
    ASSERT_TRUE(pump_until([&] { return !debug->text.empty(); }));
    pump_for(20ms);
    EXPECT_EQ(debug->text, text({"The ad has expired"}));
    EXPECT_FALSE(service->is_showing());
}

TEST_F(ad_rewarded_test, ShowingBeforeTheAdIsReadyDoesNothingOnScreen) {
    local_ads_service::settings s = quick();
    s.start_s = 0.2;
    s.load_s = 0.2;
    ad_rewarded& ad = make_controller(s);
    frame();
    ASSERT_EQ(ad.current_state(), state::Starting);
    ad.ShowAd();  // before the start-up has finished: only the engine log hears of it
    EXPECT_TRUE(log.contains("ShowAd: there is no rewarded ad: the ads service has not started yet"));
    ASSERT_TRUE(pump_until([&] { return ad.current_state() == state::Loading; }));
    log.clear_recent();
    ad.ShowAd();  // loading: nothing at all
    ad.ShowAd();
    EXPECT_TRUE(log.recent().empty());
    EXPECT_FALSE(service->is_showing());
    ASSERT_TRUE(pump_until([&] { return loaded(); }));
    EXPECT_EQ(debug->text, text({"Ad loaded"}));
}

TEST_F(ad_rewarded_test, ContinuationsArriveOnlyThroughTheMainThreadQueue) {
    // The start-up is asked for in the first frame's start phase and that frame drains the queue
    // after it: an answer quicker than the rest of that frame (a few ms on a busy machine) would
    // be taken in the same frame, so the start-up takes long enough to come after it.
    local_ads_service::settings s = quick();
    s.start_s = 0.5;
    ad_rewarded& ad = make_controller(s);
    frame();  // start: the service's worker now runs the start-up
    // Once the worker has posted its answer, nothing changes until a frame drains the queue.
    ASSERT_TRUE(wait_for_posted_continuation());
    EXPECT_EQ(ad.current_state(), state::Starting);
    frame();
    EXPECT_EQ(ad.current_state(), state::Loading);
    ASSERT_TRUE(wait_for_posted_continuation());
    EXPECT_EQ(debug->text, "");
    frame();
    EXPECT_EQ(debug->text, text({"Ad loaded"}));

    ad.ShowAd();
    ASSERT_TRUE(wait_for_posted_continuation());
    EXPECT_EQ(debug->text, text({"Ad loaded"}));  // the impression waits for the frame too
    frame();
    EXPECT_NE(debug->text.find("Impression event"), std::string::npos);
}

TEST_F(ad_rewarded_test, NoServiceIsAStartUpFailure) {
    ad_rewarded& ad = make_controller();
    ad.set_service(nullptr);  // as --ads off gives it
    frame();
    EXPECT_EQ(debug->text, text({"Initialization Failed: no ads service is available"}));
    EXPECT_EQ(ad.current_state(), state::Failed);
    ad.ShowAd();
    EXPECT_TRUE(log.contains("ShowAd: there is no rewarded ad: the ads service failed to start"));
    EXPECT_EQ(service->starts_requested(), 0);
}

TEST_F(ad_rewarded_test, LinesAreDroppedWithoutADebugTextAndTheAdTextControlShows) {
    hub->m_debug = nullptr;
    ad_rewarded& ad = make_controller();
    ad_text& button = w.create_node("ad_text")->add_component<ad_text>();
    button.m_ad = &ad;
    ASSERT_TRUE(pump_until([&] { return loaded(); }));
    button.show();
    EXPECT_TRUE(service->is_showing());
    service->close();
    ASSERT_TRUE(pump_until([&] { return loaded(); }));
    EXPECT_EQ(debug->text, "");
}

TEST_F(ad_rewarded_test, DisposeAndDestructionSilenceEverythingStillToCome) {
    ad_rewarded& ad = make_controller();
    ASSERT_TRUE(pump_until([&] { return loaded(); }));
    ad.ShowAd();
    ad.Dispose();
    pump_for(30ms);
    EXPECT_EQ(debug->text, text({"Ad loaded"}));
    EXPECT_FALSE(service->is_showing());
    EXPECT_EQ(ad.current_state(), state::Loading);  // released: never loaded again

    // A controller destroyed while its start-up is under way hears nothing afterwards.
    debug->text.clear();
    local_ads_service::settings s = quick();
    s.start_s = 0.02;
    ad_rewarded& second = make_controller(s);
    frame();
    w.destroy(&second.owner());
    frame();
    pump_for(60ms);
    EXPECT_EQ(debug->text, "");
}

}  // namespace
}  // namespace lumetta::testing
