// Which Android bridge the program talks to. A phone build installs a factory for its JNI bridge
// at start (there is one Java VM per process); everywhere else each caller gets a desktop bridge
// over the engine's photos folder.
#pragma once

#include <functional>
#include <memory>

#include "platform/android/android_bridge.h"

namespace lumetta {

class engine;

using android_bridge_factory = std::function<std::unique_ptr<android_bridge>(engine&)>;

// Null goes back to the desktop bridge.
void set_android_bridge_factory(android_bridge_factory factory);
// A bridge for one operation; never null.
std::unique_ptr<android_bridge> open_android_bridge(engine& e);

}  // namespace lumetta
