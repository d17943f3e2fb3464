// The gallery export of the photo panel: an image held in memory handed to the phone's media
// store, so that it shows in the gallery with a title and a description (SaveImageToGallery),
// and the bitmap conversion it uses (TextureToAndroidBitmap). Both work entirely through the
// Android bridge; on the desktop the bridge stores the picture in the photos folder. The capture
// flow writes its files itself and does not use them.
#pragma once

#include <optional>
#include <string>

#include "platform/android/android_bridge.h"

namespace lumetta {

class engine;
struct image_data;

struct gallery_result {
    bool ok = false;  // false: a bridge step failed, and error says which and why
    // What the media store answered: the new entry's address, or nullopt (Android's null) when
    // storing the image failed, which is not a failure of the operation.
    std::optional<std::string> text;
    std::string error;
};

// The image's PNG encoding decoded by BitmapFactory.decodeByteArray (offset 0, the full byte
// count). The bitmap handle passes to the caller, who releases it.
bridge_result TextureToAndroidBitmap(android_bridge& bridge, const image_data& image);

// MediaStore.Images.Media.insertImage(resolver, bitmap, title, description) with the running
// activity's content resolver. Title and description go as they are, empty ones too. Whatever
// happens, everything taken from the bridge is released before it returns, the last taken first.
gallery_result SaveImageToGallery(android_bridge& bridge, const image_data& image, const std::string& title,
                                  const std::string& description);

// The same on this program's bridge, with failures written to the engine log. The address, or
// empty when the media store stored nothing or a step failed.
std::string SaveImageToGallery(engine& e, const image_data& image, const std::string& title,
                               const std::string& description);

}  // namespace lumetta
