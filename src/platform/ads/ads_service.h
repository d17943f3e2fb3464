// A rewarded-ads mediation service as the studio uses it: start-up with the build's game
// identifier, one rewarded ad per ad unit with its events, loading, showing, and the service's
// impression event. Every completion and every event arrives on the main thread through the
// world's main-thread queue (world::post_to_main), never inside the call that caused it, so the
// handlers may touch the scene and may release the ad. A service may copy and drop the handlers
// it is given on its own threads: they should hold weak references, never the last strong one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace lumetta {

// Start-up, load and show failures are told apart; anything else is `other`.
enum class ads_error_kind { initialization, load, show, other };

struct ads_error {
    ads_error_kind kind = ads_error_kind::other;
    std::string message;
};

// The end of an asynchronous request: nullopt when it succeeded.
using ads_completion = std::function<void(const std::optional<ads_error>&)>;

struct ads_start_options {
    std::string game_id;
};

struct ads_show_options {
    bool auto_reload = false;  // the service loads the next ad once this one has closed
};

enum class ad_load_state { unloaded, loading, loaded, showing };

struct rewarded_ad_events {
    std::function<void()> closed;
    std::function<void()> clicked;
    std::function<void()> loaded;
    std::function<void(const std::string& message)> failed_load;
    std::function<void(const std::string& type, const std::string& amount)> user_rewarded;
};

class rewarded_ad {
public:
    virtual ~rewarded_ad() = default;
    virtual const std::string& ad_unit_id() const = 0;
    // Replaces every handler at once; an error when the ad cannot take them.
    virtual std::optional<ads_error> subscribe(rewarded_ad_events events) = 0;
    virtual ad_load_state state() const = 0;
    virtual void load(ads_completion done) = 0;
    // Completes once the ad has been shown and closed, or with a show error.
    virtual void show(const ads_show_options& options, ads_completion done) = 0;
    // No event or completion arrives after this; the ad stays unloaded for good.
    virtual void release() = 0;
};

class ads_service {
public:
    // data: the impression's details, or null when the service has none.
    using impression_handler = std::function<void(const std::string& ad_unit_id, const nlohmann::json* data)>;

    virtual ~ads_service() = default;
    virtual void start(const ads_start_options& options, ads_completion done) = 0;
    // The rewarded ad of an ad unit, or null with `error` set (before start-up has completed, say).
    virtual std::shared_ptr<rewarded_ad> create_rewarded_ad(const std::string& ad_unit_id, ads_error& error) = 0;
    virtual std::optional<ads_error> subscribe_impressions(impression_handler handler) = 0;
};

}  // namespace lumetta
