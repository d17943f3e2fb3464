/*
 * Walks from the player activity class to the running activity, its application context and the
 * scanner class, then asks for a scan of one path. Each step needs the handle from an earlier one,
 * so the first failure ends the walk.
 */
#include "platform/android/media_scanner.h"

#include "platform/android/android_bridge.h"

namespace lumetta {

bool request_media_scan(android_bridge& bridge, const std::string& path, std::string& error) {
    // Declared first so that its destructor covers each return below; a handle is held as soon as
    // its step succeeds.
    bridge_scope scope(bridge);
    auto fail = [&](const char* step, const bridge_result& r) {
        error = std::string("media scan of ") + path + ": " + step + ": " + r.error;
        return false;
    };
    const bridge_result activity_class = bridge.find_class(player_activity_class);
    if (!activity_class.ok) return fail("player activity class", activity_class);
    scope.hold(activity_class);
    const bridge_result activity =
        bridge.get_static_field(activity_class.handle(), "currentActivity", "Landroid/app/Activity;");
    if (!activity.ok) return fail("currentActivity", activity);
    scope.hold(activity);
    const bridge_result context =
        bridge.call(activity.handle(), "getApplicationContext", "()Landroid/content/Context;", {});
    if (!context.ok) return fail("getApplicationContext", context);
    scope.hold(context);
    const bridge_result scanner = bridge.find_class("android.media.MediaScannerConnection");
    if (!scanner.ok) return fail("MediaScannerConnection", scanner);
    scope.hold(scanner);
    // The two nulls fill the string array and listener parameters; the signature still tells the
    // bridge their types.
    const bridge_result scanned = bridge.call_static(
        scanner.handle(), "scanFile",
        "(Landroid/content/Context;[Ljava/lang/String;[Ljava/lang/String;"
        "Landroid/media/MediaScannerConnection$OnScanCompletedListener;)V",
        {context.handle(), std::vector<std::string>{path}, bridge_null{}, bridge_null{}});
    if (!scanned.ok) return fail("scanFile", scanned);
    return true;
}

}  // namespace lumetta
