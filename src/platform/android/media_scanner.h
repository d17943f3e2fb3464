// Asks Android's media index to pick up a file just written, through the bridge: the running
// activity's application context, then MediaScannerConnection.scanFile(context, {path}, null, null).
// Fire and forget: the scan runs in the background and its result is not awaited; a file whose
// scan fails stays on disk and shows in the gallery once the phone indexes it by itself.
#pragma once

#include <string>

namespace lumetta {

class android_bridge;

// Everything taken from the bridge is released before this returns, the last taken first.
// False with `error` saying which step failed and why.
bool request_media_scan(android_bridge& bridge, const std::string& path, std::string& error);

}  // namespace lumetta
