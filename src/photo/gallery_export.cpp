/*
 * Puts an image into Android's media store through calls over a Java bridge. The pixels are
 * encoded as PNG in memory, decoded by Android into a Bitmap, and handed to the media store with
 * the activity's content resolver. Java handles taken on the way are given to a scope in each
 * function. Failures travel up as text naming the step, and the engine overload at the end logs
 * them and answers with an empty string.
 */
#include "photo/gallery_export.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/android/bridge_provider.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/mesh.h"
#include "platform/png_writer.h"

namespace lumetta {

// The returned bitmap is not held by the scope in here, so its handle outlives this function and
// the caller has to hold it.
bridge_result TextureToAndroidBitmap(android_bridge& bridge, const image_data& image) {
    // Four bytes per pixel, so a 2x3 image needs 24. Negative sizes are raised to 0 first, as they
    // would turn into huge unsigned numbers, and the widened first factor keeps the product out of
    // int arithmetic.
    const std::size_t expected = static_cast<std::size_t>(std::max(image.width, 0)) * std::max(image.height, 0) * 4;
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() < expected)
        return bridge_result::failure("TextureToAndroidBitmap: the image is " + std::to_string(image.width) + "x" +
                                      std::to_string(image.height) + " with " + std::to_string(image.rgba.size()) +
                                      " bytes of pixels; nothing to encode");
    std::vector<std::uint8_t> png = encode_png_rgba_as_rgb(image.rgba.data(), image.width, image.height,
                                                           static_cast<std::size_t>(image.width) * 4, false);
    if (png.empty()) return bridge_result::failure("TextureToAndroidBitmap: PNG encoding failed");
    // Java array lengths are 32-bit signed, so the size is checked before it is narrowed: at most
    // 2147483647 bytes.
    if (png.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return bridge_result::failure("TextureToAndroidBitmap: the PNG encoding is too large for an Android byte array");
    // Taken before the move below, after which png can't be relied on for its size.
    const auto length = static_cast<std::int32_t>(png.size());

    bridge_scope scope(bridge);
    const bridge_result factory = bridge.find_class("android.graphics.BitmapFactory");
    if (!factory.ok) return bridge_result::failure("TextureToAndroidBitmap: BitmapFactory: " + factory.error);
    scope.hold(factory);
    // Built in place: an initializer list would copy the whole encoding once more.
    std::vector<bridge_value> args;
    // Room for all three arguments up front, so adding the later ones does not relocate the byte
    // array's element.
    args.reserve(3);
    args.emplace_back(std::move(png));
    // Offset 0 and the full length, as 32-bit integers to match the two I's in the method
    // signature.
    args.emplace_back(std::int32_t{0});
    args.emplace_back(length);
    bridge_result bitmap =
        bridge.call_static(factory.handle(), "decodeByteArray", "([BII)Landroid/graphics/Bitmap;", args);
    if (!bitmap.ok) return bridge_result::failure("TextureToAndroidBitmap: decodeByteArray: " + bitmap.error);
    return bitmap;
}

gallery_result SaveImageToGallery(android_bridge& bridge, const image_data& image, const std::string& title,
                                  const std::string& description) {
    gallery_result out;
    bridge_scope scope(bridge);
    // Records the failing step and returns a copy of the result, so each check below can leave in
    // one line.
    auto fail = [&](const std::string& step, const std::string& why) {
        out.error = "SaveImageToGallery '" + title + "': " + step + ": " + why;
        return out;
    };
    const bridge_result media = bridge.find_class("android.provider.MediaStore$Images$Media");
    if (!media.ok) return fail("media store class", media.error);
    scope.hold(media);
    // The resolver is reached in three steps: the player's activity class, its static
    // currentActivity, then that activity's getContentResolver.
    const bridge_result activity_class = bridge.find_class(player_activity_class);
    if (!activity_class.ok) return fail("player activity class", activity_class.error);
    scope.hold(activity_class);
    const bridge_result activity =
        bridge.get_static_field(activity_class.handle(), "currentActivity", "Landroid/app/Activity;");
    if (!activity.ok) return fail("currentActivity", activity.error);
    scope.hold(activity);
    const bridge_result resolver =
        bridge.call(activity.handle(), "getContentResolver", "()Landroid/content/ContentResolver;", {});
    if (!resolver.ok) return fail("getContentResolver", resolver.error);
    scope.hold(resolver);
    // The bitmap comes to us from the conversion; it is the last taken, so it goes first.
    const bridge_result bitmap = TextureToAndroidBitmap(bridge, image);
    if (!bitmap.ok) return fail("bitmap", bitmap.error);
    scope.hold(bitmap);
    // The arguments follow the signature's order: resolver, bitmap, title, description.
    const bridge_result inserted = bridge.call_static(
        media.handle(), "insertImage",
        "(Landroid/content/ContentResolver;Landroid/graphics/Bitmap;Ljava/lang/String;Ljava/lang/String;)"
        "Ljava/lang/String;",
        {resolver.handle(), bitmap.handle(), title, description});
    if (!inserted.ok) return fail("insertImage", inserted.error);
    // Means that the call itself went through. insertImage may still answer null, which leaves
    // text without a value, and the overload below tells the two apart.
    out.ok = true;
    out.text = inserted.text();
    return out;
}

// An empty string covers both a failed step and a null answer; the log says which it was.
std::string SaveImageToGallery(engine& e, const image_data& image, const std::string& title,
                               const std::string& description) {
    const auto bridge = open_android_bridge(e);
    const gallery_result r = SaveImageToGallery(*bridge, image, title, description);
    if (!r.ok) {
        e.log().error(r.error);
        return {};
    }
    if (!r.text) e.log().error("SaveImageToGallery '" + title + "': the media store stored nothing (it answered null)");
    return r.text.value_or(std::string());
}

}  // namespace lumetta
