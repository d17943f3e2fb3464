/*
 * Takes one rewarded ad from service start-up through loading to showing, and turns what the
 * service reports into debug lines. Control runs through callbacks: InitServices() starts the
 * service, its answer runs SetupAd() to create the ad and subscribe the handlers, and LoadAd()
 * follows, so the first load finds its handlers in place. ShowAd() is called from outside and acts
 * only on a loaded ad. The callbacks handed to the service pass through guarded(), which ties them
 * to the lifetime of m_self.
 */
#include "ads/ad_rewarded.h"

#include <nlohmann/json.hpp>

#include "core/sys.h"
#include "platform/engine_log.h"
#include "platform/scene/world.h"

namespace lumetta {

ad_rewarded::ad_rewarded()
    : adUnitId("Rewarded_Android"), gameId(LUMETTA_ADS_GAME_ID), m_self(std::make_shared<ad_rewarded*>(this)) {}

// m_self is made afresh, as a shared one would lead the copy's callbacks to the original. `ad` and
// m_failed keep their defaults, so a copy reports Starting until its own InitServices() has run.
ad_rewarded::ad_rewarded(const ad_rewarded& other)
    : component_base<ad_rewarded>(other),
      m_service(other.m_service),
      adUnitId(other.adUnitId),
      gameId(other.gameId),
      m_self(std::make_shared<ad_rewarded*>(this)) {}

// Nobody calls Dispose in the studio. Going away stops the events all the same, as every handler
// holds this controller weakly; releasing here could touch the scene while the world is torn down.
ad_rewarded::~ad_rewarded() = default;

template <class F>
auto ad_rewarded::guarded(F fn) const {
    // Captures a weak pointer to the cell that holds `this`, which dies with the controller.
    // **self goes from the locked cell to the stored pointer and on to the controller.
    return [weak = std::weak_ptr<ad_rewarded*>(m_self), fn](auto&&... args) {
        if (auto self = weak.lock()) fn(**self, std::forward<decltype(args)>(args)...);
    };
}

void ad_rewarded::line(const std::string& text) const {
    // Without a hub the text is dropped.
    if (sys::_instance) sys::_instance->debug(text);
}

ad_rewarded::state ad_rewarded::current_state() const {
    // Checked before `ad`, because SetupAd() can fail while subscribing, when the ad already
    // exists.
    if (m_failed) return state::Failed;
    if (!ad) return state::Starting;
    switch (ad->state()) {
        case ad_load_state::loaded: return state::Loaded;
        case ad_load_state::showing: return state::Showing;
        default: return state::Loading;  // also after a failed load: not loaded, and no retry
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up, load, show
// ---------------------------------------------------------------------------------------------

void ad_rewarded::InitServices() {
    // A missing service ends in the same handler as a service that fails to start.
    if (!m_service) {
        InitializationFailed({ads_error_kind::initialization, "no ads service is available"});
        return;
    }
    m_service->start({gameId}, guarded([](ad_rewarded& self, const std::optional<ads_error>& error) {
        if (error) {
            self.InitializationFailed(*error);
            return;
        }
        if (auto setup_error = self.SetupAd()) {
            self.InitializationFailed(*setup_error);
            return;
        }
        self.LoadAd();
    }));
}

// Returns nothing on success. If a subscription fails, `ad` stays set and the caller records the
// failure.
std::optional<ads_error> ad_rewarded::SetupAd() {
    ads_error error;
    ad = m_service->create_rewarded_ad(adUnitId, error);
    if (!ad) return error;
    rewarded_ad_events events;
    events.closed = guarded([](ad_rewarded& self) { self.AdClosed(); });
    events.clicked = guarded([](ad_rewarded& self) { self.AdClicked(); });
    events.loaded = guarded([](ad_rewarded& self) { self.AdLoaded(); });
    events.failed_load = guarded([](ad_rewarded& self, const std::string& message) { self.AdFailedLoad(message); });
    events.user_rewarded = guarded([](ad_rewarded& self, const std::string& type, const std::string& amount) {
        self.UserRewarded(type, amount);
    });
    if (auto e = ad->subscribe(std::move(events))) return e;
    return m_service->subscribe_impressions(
        guarded([](ad_rewarded& self, const std::string& unit, const nlohmann::json* data) {
            self.ImpressionEvent(unit, data);
        }));
}

void ad_rewarded::LoadAd() {
    // There is no ad until SetupAd() has run.
    if (!ad) return;
    ad->load(guarded([](ad_rewarded& self, const std::optional<ads_error>& error) {
        // A failed load has already been told by the failed-to-load event.
        if (!error || error->kind == ads_error_kind::load) return;
        self.scene().log().error("LoadAd: " + error->message);
    }));
}

void ad_rewarded::ShowAd() {
    if (!ad) {
        scene().log().error(std::string("ShowAd: there is no rewarded ad: ") +
                            (m_failed ? "the ads service failed to start" : "the ads service has not started yet"));
        return;
    }
    // An ad that is still loading or already showing makes the request a silent no-op; only a
    // missing ad is logged.
    if (ad->state() != ad_load_state::loaded) return;
    ad->show({.auto_reload = true}, guarded([](ad_rewarded& self, const std::optional<ads_error>& error) {
        // Three outcomes: shown and failed-to-show go to the debug text, while other kinds of
        // error go to the log.
        if (!error) {
            self.AdShown();
        } else if (error->kind == ads_error_kind::show) {
            self.AdFailedShow(*error);
        } else {
            self.scene().log().error("ShowAd: " + error->message);
        }
    }));
}

void ad_rewarded::Dispose() {
    // The pointer is kept, so current_state() still asks the released ad for its state.
    if (ad) ad->release();
}

// ---------------------------------------------------------------------------------------------
// Event lines
// ---------------------------------------------------------------------------------------------

void ad_rewarded::InitializationFailed(const ads_error& error) {
    // Never reset, so current_state() answers Failed from here on.
    m_failed = true;
    line("Initialization Failed: " + error.message);
}

void ad_rewarded::AdLoaded() { line("Ad loaded"); }

void ad_rewarded::AdClosed() { line("Ad has closed"); }

void ad_rewarded::AdClicked() { line("Ad has been clicked"); }

void ad_rewarded::AdFailedLoad(const std::string& message) {
    line("Failed to load ad");
    line(message);
}

void ad_rewarded::UserRewarded(const std::string& type, const std::string& amount) {
    line("Received reward: type:" + type + "; amount:" + amount);
}

void ad_rewarded::ImpressionEvent(const std::string& ad_unit_id, const nlohmann::json* impression) {
    // dump(4) indents the JSON over several lines; absent data is written as "null".
    line("Impression event from ad unit id " + ad_unit_id + " " + (impression ? impression->dump(4) : "null"));
}

void ad_rewarded::AdShown() { line("Ad shown!"); }

void ad_rewarded::AdFailedShow(const ads_error& error) { line(error.message); }

}  // namespace lumetta
