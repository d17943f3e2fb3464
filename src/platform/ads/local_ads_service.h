// The desktop's ads service: a local stand-in that behaves like a mediation service. Start-up and
// each load take a little while on a worker thread; a shown ad covers the screen with a card for a
// few seconds (local_ad_card), raises the service's impression event with its data, grants its
// reward once it has played, and closes by its close button or by itself soon after; with
// automatic reload the next ad starts loading as it closes. Failures can be injected for tests.
//
// All the service's state lives on the main thread; the worker only waits and posts to the
// world's main-thread queue. The service must go before its world: it joins the worker then.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ads/ads_service.h"

namespace lumetta {

class world;

class local_ads_service final : public ads_service {
public:
    struct settings {
        double start_s = 0.3;
        double load_s = 0.6;
        double play_s = 2.0;          // how long an ad plays before its reward
        bool close_when_played = true;
        double close_after_play_s = 1.0;
        std::string reward_type = "coins";
        std::string reward_amount = "10";
        // What impressions carry; JSON null: impressions without data.
        nlohmann::json impression_data = {{"ad_source", "local stand-in"},
                                          {"ad_format", "rewarded"},
                                          {"revenue", 0.0},
                                          {"currency", "USD"},
                                          {"precision", "estimated"}};

        // ---- injected failures; read when the request is made (a load's when it ends) ----
        std::optional<std::string> fail_start;      // start-up completes with this error
        std::optional<std::string> fail_create;     // creating an ad fails
        std::optional<std::string> fail_subscribe;  // subscribing to an ad's events fails
        std::optional<std::string> fail_show;       // each show fails with this error
        int fail_loads = 0;                         // the next loads that fail ("failed to load" event)
        std::string load_failure_message = "No fill: no ad is available for this unit";
    };

    explicit local_ads_service(world& w);
    local_ads_service(world& w, settings s);
    ~local_ads_service() override;
    local_ads_service(const local_ads_service&) = delete;
    local_ads_service& operator=(const local_ads_service&) = delete;

    void start(const ads_start_options& options, ads_completion done) override;
    std::shared_ptr<rewarded_ad> create_rewarded_ad(const std::string& ad_unit_id, ads_error& error) override;
    std::optional<ads_error> subscribe_impressions(impression_handler handler) override;

    // Main thread only; changes apply to requests made later.
    settings& options();

    // ---- what the card shows and does (tests use them too) ----
    bool is_showing() const;
    void close();  // the card's close button
    void click();  // a tap on the advertisement

    // ---- what was asked of the service ----
    int starts_requested() const;
    const std::string& started_game_id() const;
    int loads_requested() const;  // by anyone: the system or the automatic reload

    struct core;

private:
    std::shared_ptr<core> m_core;
};

}  // namespace lumetta
