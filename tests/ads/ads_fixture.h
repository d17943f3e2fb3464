// A world with the hub and its debug text, a rewarded ad controller on the desktop's stand-in
// service with short delays, and a frame pump that waits (up to a generous limit) for the
// service's worker thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/ad_rewarded.h"
#include "core/sys.h"
#include "platform/ads/local_ads_service.h"
#include "platform/engine_log.h"
#include "platform/scene/world.h"
#include "platform/ui/label.h"

namespace lumetta::testing {

class ads_test : public ::testing::Test {
protected:
    ads_test() {
        log.set_echo_to_stderr(false);
        hub = &w.create_node("hub")->add_component<sys>();
        debug = &w.create_node("debug")->add_component<label>();
        hub->m_debug = debug;
    }
    ~ads_test() override { sys::_instance = nullptr; }  // the world goes without on_destroy

    // Everything quick, and nothing closes by itself unless a test says so.
    static local_ads_service::settings quick() {
        local_ads_service::settings s;
        s.start_s = 0.002;
        s.load_s = 0.002;
        s.play_s = 0.002;
        s.close_when_played = false;
        s.close_after_play_s = 0.002;
        return s;
    }

    ad_rewarded& make_controller(local_ads_service::settings s = quick()) {
        service = std::make_shared<local_ads_service>(w, std::move(s));
        controller = &w.create_node("ads")->add_component<ad_rewarded>();
        controller->set_service(service);
        return *controller;
    }

    void frame() { w.step(1.0f / 60.0f); }

    // Runs frames until `done` holds; false after 10 s of waiting, so a broken service fails
    // the test instead of hanging it.
    bool pump_until(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Waits, running no frame, until the service's worker has posted a continuation for the main
    // thread; false after 10 s.
    bool wait_for_posted_continuation() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (w.waiting_for_main() == 0) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Runs frames for a while of wall time, for checking that nothing (more) happens.
    void pump_for(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::string text = debug->text;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            out.push_back(text.substr(at, end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return out;
    }

    bool loaded() const { return controller->current_state() == ad_rewarded::state::Loaded; }

    engine_log log;
    world w{log};
    sys* hub = nullptr;
    label* debug = nullptr;
    std::shared_ptr<local_ads_service> service;
    ad_rewarded* controller = nullptr;
};

}  // namespace lumetta::testing
