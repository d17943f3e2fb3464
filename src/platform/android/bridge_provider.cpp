/*
 * Keeps one process-wide factory behind a mutex and uses it to open bridges, falling back to the
 * desktop bridge when no factory is set or it returns null.
 */
#include "platform/android/bridge_provider.h"

#include <mutex>

#include "platform/android/desktop_bridge.h"
#include "platform/engine.h"

namespace lumetta {

namespace {

std::mutex factory_mutex;
android_bridge_factory& installed_factory() {
    static android_bridge_factory factory;
    return factory;
}

}  // namespace

void set_android_bridge_factory(android_bridge_factory factory) {
    std::lock_guard lock(factory_mutex);
    installed_factory() = std::move(factory);
}

std::unique_ptr<android_bridge> open_android_bridge(engine& e) {
    // The copy lets the factory run outside the lock, so it may itself install another.
    android_bridge_factory factory;
    {
        std::lock_guard lock(factory_mutex);
        factory = installed_factory();
    }
    if (factory)
        if (auto bridge = factory(e)) return bridge;
    return std::make_unique<desktop_bridge>(e.log(), e.folders.photos);
}

}  // namespace lumetta
