// The desktop's stand-in ads service on its own: events on the main thread only, the card above
// every panel and dialog with a working close button, release, and shutdown with work pending.
#include "platform/ads/local_ads_service.h"

#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "platform/scene/node.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"

namespace lumetta::testing {
namespace {

using namespace std::chrono_literals;

// Ad events, impressions and completions all go into one list, so a test checks their order with a
// single vector comparison. The callbacks capture the fixture; a test's service and ad are locals
// of the test body and so are gone before the fixture is.
struct service_test : ads_test {
    // Starts the service and loads one ad; every event and completion is recorded with the
    // thread it ran on.
    std::shared_ptr<rewarded_ad> loaded_ad(local_ads_service& s) {
        bool started = false;
        // An error leaves started false, so a failed start shows up as pump_until giving up after
        // its limit.
        s.start({"1234"}, [&](const std::optional<ads_error>& e) { started = !e; });
        EXPECT_TRUE(pump_until([&] { return started; }));
        ads_error error;
        auto ad = s.create_rewarded_ad("Rewarded_Android", error);
        EXPECT_NE(ad, nullptr) << error.message;
        if (!ad) return nullptr;
        rewarded_ad_events ev;
        ev.closed = [this] { note("closed"); };
        ev.clicked = [this] { note("clicked"); };
        ev.loaded = [this] { note("loaded"); };
        ev.failed_load = [this](const std::string& m) { note("failed_load " + m); };
        ev.user_rewarded = [this](const std::string& t, const std::string& a) { note("rewarded " + t + " " + a); };
        // Subscribing comes before load(), so the first load's own event is recorded and every
        // list begins with "loaded", "load done".
        EXPECT_FALSE(ad->subscribe(std::move(ev)));
        s.subscribe_impressions([this](const std::string& unit, const nlohmann::json* data) {
            note("impression " + unit + (data ? " " + data->at("ad_format").get<std::string>() : " null"));
        });
        ad->load([this](const std::optional<ads_error>& e) { note(e ? "load failed" : "load done"); });
        // This waits for the state, yet tests that compare the list next rely on both load entries
        // having been recorded by then.
        EXPECT_TRUE(pump_until([&] { return ad->state() == ad_load_state::loaded; }));
        return ad;
    }
    void note(const std::string& what) {
        events.push_back(what);
        // The flag is never cleared, so one stray callback is enough to fail the test at its end.
        if (std::this_thread::get_id() != main_thread) off_main_thread = true;
    }
    std::vector<std::string> events;
    std::thread::id main_thread = std::this_thread::get_id();
    bool off_main_thread = false;
};

TEST_F(service_test, EveryEventAndCompletionRunsOnTheMainThreadInOrder) {
    local_ads_service s(w, quick());
    auto ad = loaded_ad(s);
    ASSERT_NE(ad, nullptr);
    ad->show({.auto_reload = true}, [this](const std::optional<ads_error>& e) { note(e ? e->message : "shown"); });
    EXPECT_TRUE(events == (std::vector<std::string>{"loaded", "load done"}));  // nothing inside the call
    // Four entries are the two from loading plus impression and reward. Clicking and closing wait
    // for them, which fixes their place after the reward; quick() keeps the ad open meanwhile.
    ASSERT_TRUE(pump_until([&] { return events.size() >= 4; }));
    s.click();
    s.close();
    // Eight entries are the four so far plus clicked, closed, shown and the reload's loaded. The
    // show completion comes only after the close, and the automatic reload has no "load done"
    // because the test passed it no completion.
    ASSERT_TRUE(pump_until([&] { return ad->state() == ad_load_state::loaded && events.size() >= 8; }));
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "load done", "impression Rewarded_Android rewarded",
                                                "rewarded coins 10", "clicked", "closed", "shown", "loaded"}));
    EXPECT_FALSE(off_main_thread);
    // One load was asked for by loaded_ad() and one by the automatic reload.
    EXPECT_EQ(s.loads_requested(), 2);
}

TEST_F(service_test, TheCardCoversEverythingUntilItsCloseButtonIsPressed) {
    node* ui = w.create_node("ui");
    ui->add_component<ui_root>();
    node* dialog = ui->create_child("dialog");
    // The dialog layer gives the card a rival for the top place; the last entry of the stacking
    // order is the topmost panel.
    dialog->add_component<panel_order>().layer = panel_order::dialog_layer;
    local_ads_service s(w, quick());
    auto ad = loaded_ad(s);
    ASSERT_NE(ad, nullptr);
    ad->show({}, nullptr);
    node* card = ui->find("local_ad");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->active_in_hierarchy());
    EXPECT_TRUE(s.is_showing());
    const std::vector<node*> stack = panels_in_stacking_order(*ui);
    EXPECT_EQ(stack.back(), card) << "the card is above the dialog";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    ASSERT_TRUE(pump_until([&] { return !events.empty() && events.back().rfind("rewarded", 0) == 0; }));
    EXPECT_EQ(card->find("frame/text")->get<label>()->text, "Reward earned: 10 coins.");

    node* close = card->find("close");
    ASSERT_NE(close, nullptr);
    // Pressing the real button instead of calling s.close() checks its wiring too. The card is
    // hidden within the click, while the closed event is waited for over frames.
    close->get<button>()->click();
    EXPECT_FALSE(card->active_self());
    EXPECT_FALSE(s.is_showing());
    ASSERT_TRUE(pump_until([&] { return events.back() == "closed"; }));
    // Shown again, the same card comes back on top.
    ASSERT_TRUE(pump_until([&] { ad->load(nullptr); return ad->state() == ad_load_state::loaded; }));
    ad->show({}, nullptr);
    // The same pointer shows that closing only deactivated the card and that the next show turned
    // it on again.
    EXPECT_EQ(ui->find("local_ad"), card);
    EXPECT_TRUE(card->active_self());
}

TEST_F(service_test, AReleasedAdIsSilentAndRefusesRequests) {
    local_ads_service s(w, quick());
    auto ad = loaded_ad(s);
    ASSERT_NE(ad, nullptr);
    ad->show({.auto_reload = true}, [this](const std::optional<ads_error>& e) { note(e ? e->message : "shown"); });
    // The ad is released while on show, before any frame has run, so impression, reward, closing,
    // completion and reload must all stay away.
    ad->release();
    EXPECT_FALSE(s.is_showing());
    std::optional<ads_error> refused;
    // A refusal still reaches the completion, so a caller waiting for an answer gets one.
    ad->load([&](const std::optional<ads_error>& e) { refused = e; });
    ASSERT_TRUE(pump_until([&] { return refused.has_value(); }));
    // 30 ms is many times the 2 ms that quick() gives each stage, so leftover work would have
    // shown up by now.
    pump_for(30ms);  // and nothing else arrives
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "load done"}));
    EXPECT_EQ(refused->kind, ads_error_kind::other);
    EXPECT_EQ(ad->state(), ad_load_state::unloaded);
}

TEST_F(service_test, RequestsBeforeStartUpAndOnABusyAdFail) {
    local_ads_service s(w, quick());
    ads_error error;
    EXPECT_EQ(s.create_rewarded_ad("Rewarded_Android", error), nullptr);
    EXPECT_NE(error.message.find("not initialized"), std::string::npos);
    // The same service is started only here, so the refused request above must not have spoiled
    // it.
    auto ad = loaded_ad(s);
    ASSERT_NE(ad, nullptr);
    ad->show({}, nullptr);
    std::optional<ads_error> second;
    // The first show never closes by itself under quick(), so this one meets an ad that is still
    // busy.
    ad->show({}, [&](const std::optional<ads_error>& e) { second = e; });
    ASSERT_TRUE(pump_until([&] { return second.has_value(); }));
    EXPECT_EQ(second->kind, ads_error_kind::show);
}

TEST_F(service_test, GoingAwayWithWorkPendingJoinsTheWorkerAndDropsTheWork) {
    local_ads_service::settings slow = quick();
    // With a 30 s start the work is certainly pending when the inner block ends; a destructor that
    // sat out the delay would stall the test for as long.
    slow.start_s = 30.0;
    bool called = false;
    {
        local_ads_service s(w, slow);
        s.start({"1"}, [&](const std::optional<ads_error>&) { called = true; });
    }
    // These frames would run a continuation left behind in the world. The flag lives outside the
    // block, so a late call could be seen.
    pump_for(20ms);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace lumetta::testing
