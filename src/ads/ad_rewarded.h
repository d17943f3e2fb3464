// The rewarded ad controller. When the scene starts it starts the ads service with the build's game
// identifier, creates the one rewarded ad of the ad unit "Rewarded_Android" and loads it; on request
// it shows the ad if one is loaded. Every event of the ad is written as a line to the hub's
// on-screen debug text. Nothing is granted for a reward and nothing waits for the ad; the service
// reloads after each show by itself.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/ads/ads_service.h"
#include "platform/scene/component.h"

namespace lumetta {

class ad_rewarded : public component_base<ad_rewarded> {
public:
    enum class state { Starting, Failed, Loading, Loaded, Showing };

    ad_rewarded();
    // A copy carries the identifiers and the service, not the ad.
    ad_rewarded(const ad_rewarded& other);
    ~ad_rewarded() override;

    // The service to start; null: there is none (ads are off, or none can start), which start-up
    // reports as its failure.
    void set_service(std::shared_ptr<ads_service> service) { m_service = std::move(service); }
    const std::shared_ptr<ads_service>& service() const { return m_service; }

    void start() override { InitServices(); }

    void InitServices();
    void LoadAd();
    void ShowAd();
    void Dispose();

    // ---- event handlers: each writes its line(s) to the debug text ----
    void InitializationFailed(const ads_error& error);
    void AdLoaded();
    void AdClosed();
    void AdClicked();
    void AdFailedLoad(const std::string& message);
    void UserRewarded(const std::string& type, const std::string& amount);
    void ImpressionEvent(const std::string& ad_unit_id, const nlohmann::json* impression);
    void AdShown();
    void AdFailedShow(const ads_error& error);

    state current_state() const;
    const std::string& ad_unit_id() const { return adUnitId; }
    const std::string& game_id() const { return gameId; }

private:
    std::optional<ads_error> SetupAd();
    void line(const std::string& text) const;
    // Wraps a handler so that it runs only while this controller exists.
    template <class F>
    auto guarded(F fn) const;

    std::shared_ptr<ads_service> m_service;
    std::shared_ptr<rewarded_ad> ad;
    std::string adUnitId;
    std::string gameId;
    bool m_failed = false;
    std::shared_ptr<ad_rewarded*> m_self;  // held weakly by continuations that may outlive us
};

}  // namespace lumetta
