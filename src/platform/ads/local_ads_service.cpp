/*
 * Plays a mediation service with timers and a card. The service owns a shared core with the
 * settings, counters, card and worker, while ads hold it weakly. Requests change state at once on
 * the main thread, and their results come back through the core's `later` (worker, then
 * main-thread queue) or `soon` (queue only). An ad goes from unloaded through loading and loaded
 * to showing, then back to unloaded when closed. Start-up must have completed before an ad can be
 * created, and an ad must be loaded before it can be shown.
 */
#include "platform/ads/local_ads_service.h"

#include <vector>

#include "platform/ads/delay_worker.h"
#include "platform/ads/local_ad_card.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {

// Declared ahead because the core keeps a weak pointer to the ad on show, while the ad's own code
// needs the complete core.
class local_ad;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The shared state. Main thread only, except `worker`, which is thread-safe. Closures that go
// through the worker hold weak pointers only: a strong one could make the worker thread destroy
// the state, and with it the worker, from inside the worker.
// ---------------------------------------------------------------------------------------------

struct local_ads_service::core {
    core(world& w, settings s) : scene(w), opts(std::move(s)), card(w) {}

    // Runs fn on the main thread once delay_s has passed, if `alive` still exists by then.
    template <class T, class F>
    void later(double delay_s, const std::shared_ptr<T>& alive, F fn) {
        std::weak_ptr<T> weak = alive;
        world* w = &scene;
        // The worker's task only posts. The weak pointer is locked inside the posted function, so
        // the strong pointer it yields lives and dies on the main thread.
        worker.after(delay_s, [w, weak, fn] {
            w->post_to_main([weak, fn] {
                if (auto p = weak.lock()) fn(*p);
            });
        });
    }
    // Runs fn on the main thread during the next frame: events never fire inside the call that raised them.
    template <class T, class F>
    void soon(const std::shared_ptr<T>& alive, F fn) {
        std::weak_ptr<T> weak = alive;
        scene.post_to_main([weak, fn] {
            if (auto p = weak.lock()) fn(*p);
        });
    }

    world& scene;
    // Changed from both sides: tests set it through options(), and each injected load failure
    // counts fail_loads down.
    settings opts;
    local_ad_card card;
    bool started = false;
    int starts = 0;
    // Counts loads actually begun: a request that joins one under way, or finds the ad already
    // loaded, adds nothing.
    int loads = 0;
    std::string game_id;
    impression_handler on_impression;
    // Set by show() and reset by close_now(). A release leaves it in place, so readers must check
    // the ad's state as well.
    std::weak_ptr<local_ad> showing;
    std::shared_ptr<int> alive = std::make_shared<int>(0);  // what `later` on the core itself watches
    delay_worker worker;  // last: joined first, while everything its tasks could reach still exists
};

namespace {

using core = local_ads_service::core;

// ---------------------------------------------------------------------------------------------
// One rewarded ad
// ---------------------------------------------------------------------------------------------

class local_ad final : public rewarded_ad, public std::enable_shared_from_this<local_ad> {
public:
    // The ad has to be owned by a shared_ptr, as create_rewarded_ad arranges: load() and show()
    // call shared_from_this(), which throws otherwise.
    local_ad(const std::shared_ptr<core>& c, std::string unit) : m_core(c), m_unit(std::move(unit)) {}

    const std::string& ad_unit_id() const override { return m_unit; }

    std::optional<ads_error> subscribe(rewarded_ad_events events) override {
        auto c = m_core.lock();
        if (m_released || !c) return ads_error{ads_error_kind::other, "the ad was released"};
        if (c->opts.fail_subscribe) return ads_error{ads_error_kind::other, *c->opts.fail_subscribe};
        m_events = std::move(events);
        return std::nullopt;
    }

    ad_load_state state() const override { return m_state; }

    void load(ads_completion done) override {
        auto c = m_core.lock();
        if (m_released || !c) return fail_soon(std::move(done), {ads_error_kind::other, "the ad was released"});
        if (m_state == ad_load_state::showing)
            return fail_soon(std::move(done), {ads_error_kind::load, "the ad is showing"});
        // An ad already loaded answers in a later queue run without a second `loaded` event.
        if (m_state == ad_load_state::loaded) return complete_soon(std::move(done));
        // Queued before the state check below, so a request made during a load is answered by that
        // load. An empty completion is not queued, which is how the automatic reload calls in.
        if (done) m_load_waiters.push_back(std::move(done));
        if (m_state == ad_load_state::loading) return;  // the load under way answers this one too
        m_state = ad_load_state::loading;
        ++c->loads;
        c->later(c->opts.load_s, shared_from_this(), [](local_ad& ad) { ad.finish_load(); });
    }

    void show(const ads_show_options& options, ads_completion done) override {
        auto c = m_core.lock();
        if (m_released || !c) return fail_soon(std::move(done), {ads_error_kind::other, "the ad was released"});
        if (m_state != ad_load_state::loaded)
            return fail_soon(std::move(done), {ads_error_kind::show, "the ad is not loaded"});
        if (c->opts.fail_show) return fail_soon(std::move(done), {ads_error_kind::show, *c->opts.fail_show});
        // The state changes at once, so a second request in the same frame finds the ad busy.
        m_state = ad_load_state::showing;
        m_show_done = std::move(done);
        m_auto_reload = options.auto_reload;
        // Numbers the shows so that an old timer can't reward a new one. With the default times,
        // show 1 closed after 0.5 s can be reloaded by 1.1 s and shown again as show 2; the timer
        // of show 1 fires at 2.0 s carrying 1, finds 2 here and does nothing.
        const std::uint64_t show = ++m_show_serial;
        c->showing = weak_from_this();
        std::weak_ptr<local_ad> weak = weak_from_this();
        c->card.show("Watch to the end for your reward.", [weak] { if (auto a = weak.lock()) a->close_now(); },
                     [weak] { if (auto a = weak.lock()) a->click_now(); });
        c->soon(shared_from_this(), [](local_ad& ad) { ad.impression(); });
        c->later(c->opts.play_s, shared_from_this(), [show](local_ad& ad) { ad.played(show); });
    }

    void release() override {
        if (m_released) return;
        // Set before anything is dropped; timers still on their way check it and return.
        m_released = true;
        m_events = {};
        m_load_waiters.clear();
        m_show_done = nullptr;
        // The card is shared by the service's ads, so it is hidden only if this one was showing.
        if (m_state == ad_load_state::showing)
            if (auto c = m_core.lock()) c->card.hide();
        m_state = ad_load_state::unloaded;
    }

    // ---- the card's actions ----
    void close_now() {
        auto c = m_core.lock();
        // A second close before the queue runs finds the ad unloaded, so one show raises `closed`
        // once. The same check stops a late automatic close.
        if (!c || m_state != ad_load_state::showing) return;
        m_state = ad_load_state::unloaded;
        c->card.hide();
        c->showing.reset();
        ads_completion done = std::move(m_show_done);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        m_show_done = nullptr;
        const bool reload = m_auto_reload;
        // The order is `closed`, then the show's completion, then the reload. The reload comes
        // last because a handler may have released the ad; if one has already called load(), the
        // reload merely joins that load.
        c->soon(shared_from_this(), [done, reload](local_ad& ad) {
            ad.raise(ad.m_events.closed);
            if (done) done(std::nullopt);
            if (reload && !ad.m_released) ad.load(nullptr);
        });
    }

    void click_now() {
        auto c = m_core.lock();
        // A click leaves the card open and the state unchanged, so one show can raise several
        // clicks.
        if (!c || m_state != ad_load_state::showing) return;
        c->soon(shared_from_this(), [](local_ad& ad) { ad.raise(ad.m_events.clicked); });
    }

private:
    // Handlers are copied before the call: one may release the ad, which drops the originals.
    template <class... A, class... B>
    void raise(const std::function<void(A...)>& handler, const B&... args) {
        auto copy = handler;
        if (copy) copy(args...);
    }

    // The ad itself may be gone by then; the caller still hears how its request ended.
    void fail_soon(ads_completion done, ads_error error) {
        // An empty completion wants no answer, and without a core there is no queue to deliver one
        // through.
        auto c = m_core.lock();
        if (!done || !c) return;
        c->soon(c->alive, [done, error](int&) { done(error); });
    }

    void complete_soon(ads_completion done) {
        auto c = m_core.lock();
        if (!done || !c) return;
        c->soon(c->alive, [done](int&) { done(std::nullopt); });
    }

    void finish_load() {
        auto c = m_core.lock();
        if (!c || m_released || m_state != ad_load_state::loading) return;
        // Taken out before any handler runs: a handler may call load() again, and its completion
        // then belongs to the new load, not to this loop.
        std::vector<ads_completion> waiters = std::move(m_load_waiters);
        m_load_waiters.clear();
        // Read when the load ends. With fail_loads at 2, the next two loads to finish fail and the
        // third succeeds.
        if (c->opts.fail_loads > 0) {
            --c->opts.fail_loads;
            // Unloaded before the event, so a `failed_load` handler can start another load at
            // once.
            m_state = ad_load_state::unloaded;
            const std::string message = c->opts.load_failure_message;
            raise(m_events.failed_load, message);
            for (auto& w : waiters) w(ads_error{ads_error_kind::load, message});
            return;
        }
        // Likewise set first, so a `loaded` handler can call show() straight away.
        m_state = ad_load_state::loaded;
        raise(m_events.loaded);
        for (auto& w : waiters) w(std::nullopt);
    }

    void impression() {
        auto c = m_core.lock();
        if (!c || m_released || !c->on_impression) return;
        // Works on a copy, so the unit's id never gets into the settings. Data that is not an
        // object goes out unchanged, and JSON null becomes a null pointer. The pointer is valid
        // only during the call.
        nlohmann::json data = c->opts.impression_data;
        if (data.is_object()) data["ad_unit_id"] = m_unit;
        // Copied because the handler may subscribe another one while it runs.
        auto handler = c->on_impression;
        handler(m_unit, data.is_null() ? nullptr : &data);
    }

    void played(std::uint64_t show) {
        auto c = m_core.lock();
        // An ad closed before its play time is no longer showing, so it earns no reward.
        if (!c || m_released || m_state != ad_load_state::showing || show != m_show_serial) return;
        // Copied before the handler runs, since it may change the settings.
        const std::string type = c->opts.reward_type, amount = c->opts.reward_amount;
        c->card.set_text("Reward earned: " + amount + " " + type + ".");
        raise(m_events.user_rewarded, type, amount);
        if (c->opts.close_when_played)
            c->later(c->opts.close_after_play_s, shared_from_this(), [show](local_ad& ad) {
                if (show == ad.m_show_serial) ad.close_now();
            });
    }

    // Weak because callers may keep an ad longer than the service; its methods then find no core
    // and either fail or do nothing.
    std::weak_ptr<core> m_core;
    std::string m_unit;
    rewarded_ad_events m_events;
    ad_load_state m_state = ad_load_state::unloaded;
    bool m_released = false;
    std::vector<ads_completion> m_load_waiters;
    // Kept from show() until the close takes it, or until release() drops it.
    ads_completion m_show_done;
    bool m_auto_reload = false;
    std::uint64_t m_show_serial = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The service
// ---------------------------------------------------------------------------------------------

local_ads_service::local_ads_service(world& w) : local_ads_service(w, settings{}) {}

local_ads_service::local_ads_service(world& w, settings s) : m_core(std::make_shared<core>(w, std::move(s))) {}

// Outside a running call this is the core's one strong pointer, so the worker is joined here.
local_ads_service::~local_ads_service() = default;

local_ads_service::settings& local_ads_service::options() { return m_core->opts; }

void local_ads_service::start(const ads_start_options& options, ads_completion done) {
    core& c = *m_core;
    ++c.starts;
    c.game_id = options.game_id;
    // Read now rather than when the timer ends, so changing the option meanwhile does not affect
    // this start.
    const std::optional<std::string> failure = c.opts.fail_start;
    // The token passes the function only an int, so the core is captured separately, and weakly,
    // to keep the worker from ever owning it.
    c.later(c.opts.start_s, c.alive, [this_core = std::weak_ptr<core>(m_core), failure, done](int&) {
        auto c = this_core.lock();
        if (!c) return;
        if (failure) {
            if (done) done(ads_error{ads_error_kind::initialization, *failure});
            return;
        }
        c->started = true;
        if (done) done(std::nullopt);
    });
}

std::shared_ptr<rewarded_ad> local_ads_service::create_rewarded_ad(const std::string& ad_unit_id, ads_error& error) {
    if (!m_core->started) {
        error = {ads_error_kind::other, "the ads services are not initialized"};
        return nullptr;
    }
    if (m_core->opts.fail_create) {
        error = {ads_error_kind::other, *m_core->opts.fail_create};
        return nullptr;
    }
    // Each call makes a new ad, even for a unit asked for before; the caller's pointer is what
    // keeps it alive.
    return std::make_shared<local_ad>(m_core, ad_unit_id);
}

std::optional<ads_error> local_ads_service::subscribe_impressions(impression_handler handler) {
    // An empty handler unsubscribes, and that succeeds even while subscribe failures are injected.
    if (handler && m_core->opts.fail_subscribe) return ads_error{ads_error_kind::other, *m_core->opts.fail_subscribe};
    m_core->on_impression = std::move(handler);
    return std::nullopt;
}

bool local_ads_service::is_showing() const {
    auto ad = m_core->showing.lock();
    // The state decides, because the pointer can still lead to an ad released while it was
    // showing.
    return ad && ad->state() == ad_load_state::showing;
}

void local_ads_service::close() {
    // Takes the same path as the card's button, so it does nothing when no ad is showing.
    if (auto ad = m_core->showing.lock()) static_cast<local_ad&>(*ad).close_now();
}

void local_ads_service::click() {
    if (auto ad = m_core->showing.lock()) static_cast<local_ad&>(*ad).click_now();
}

int local_ads_service::starts_requested() const { return m_core->starts; }
const std::string& local_ads_service::started_game_id() const { return m_core->game_id; }
int local_ads_service::loads_requested() const { return m_core->loads; }

}  // namespace lumetta
