// The phone's call sequences against the stand-in Android classes in a real JVM: the media scan
// after a photo is written, and the gallery export of an in-memory image, with what each releases
// when a step fails.
#include <gtest/gtest.h>

#include "jvm_fixture.h"
#include "photo/gallery_export.h"
#include "platform/android/media_scanner.h"
#include "platform/mesh.h"
#include "platform/png_writer.h"

namespace lumetta::testing {
namespace {

using strings = std::vector<std::string>;

// The 15 pixels all differ and no channel wraps: the last one, i = 14, is 224, 129, 42. Width and
// height differ as well, so swapping them or reordering pixels changes the encoding.
image_data small_image() {
    image_data img;
    img.width = 5;
    img.height = 3;
    for (int i = 0; i < img.width * img.height; ++i)
        img.rgba.insert(img.rgba.end(), {std::uint8_t(i * 16), std::uint8_t(255 - i * 9), std::uint8_t(i * 3), 255});
    return img;
}

// Gives the bytes the exported image is compared with one for one, so it must encode just as the
// conversion does. Rows are packed without padding: 5 pixels of 4 bytes make a stride of 20.
std::vector<std::uint8_t> png_of(const image_data& img) {
    return encode_png_rgba_as_rgb(img.rgba.data(), img.width, img.height, img.width * 4, false);
}

// ---------------------------------------------------------------------------------------------
// Media scan
// ---------------------------------------------------------------------------------------------

const strings scan_releases = {"class android.media.MediaScannerConnection", "result of getApplicationContext",
                               "org.lumetta.StudioActivity.currentActivity", "class org.lumetta.StudioActivity"};

using media_scan_test = jvm_test;

TEST_F(media_scan_test, AnnouncesThePathWithTheApplicationContextAndNoTypesOrListener) {
    std::string error;
    ASSERT_TRUE(request_media_scan(bridge(), "/sdcard/DCIM/lumetta/Girl_20250101090503.png", error)) << error;
    EXPECT_EQ(calls(), (strings{"getApplicationContext on activity",
                                "MediaScannerConnection.scanFile context=application context "
                                "paths=[/sdcard/DCIM/lumetta/Girl_20250101090503.png] mimeTypes=null callback=null"}));
    // Read backwards, the list is the order of acquisition: activity class, activity, application
    // context, scanner class. Success releases the same handles as a failure in the last step.
    EXPECT_EQ(m_released, scan_releases);
    EXPECT_EQ(bridge().live_handles(), 0u);
}

TEST_F(media_scan_test, AFailingStepReleasesWhatWasTakenLastFirst) {
    struct step {
        const char* failing;
        strings released;
    };
    // Each entry pairs the method made to throw with the handles held at that moment. When
    // getApplicationContext throws, only the activity and its class have been taken; when scanFile
    // throws, all four have.
    const step steps[] = {
        {"getApplicationContext", {"org.lumetta.StudioActivity.currentActivity", "class org.lumetta.StudioActivity"}},
        {"scanFile", scan_releases},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.failing);
        // The release list is compared whole below, so each step has to start with an empty
        // record.
        fresh_case();
        fail_on(s.failing);
        std::string error;
        EXPECT_FALSE(request_media_scan(bridge(), "/sdcard/DCIM/lumetta/a.png", error));
        EXPECT_NE(error.find(std::string("injected failure in ") + s.failing), std::string::npos) << error;
        // The error text has to carry both the exception's message and its Java class, since it is
        // all the caller gets.
        EXPECT_NE(error.find("java.lang.IllegalStateException"), std::string::npos) << error;
        EXPECT_EQ(m_released, s.released);
        EXPECT_EQ(bridge().live_handles(), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// Gallery export
// ---------------------------------------------------------------------------------------------

using gallery_export_jvm_test = jvm_test;

TEST_F(gallery_export_jvm_test, BitmapConversionDecodesTheWholeEncodingFromOffsetZero) {
    const image_data img = small_image();
    const std::vector<std::uint8_t> png = png_of(img);
    const bridge_result bitmap = TextureToAndroidBitmap(bridge(), img);
    ASSERT_TRUE(bitmap.ok) << bitmap.error;
    ASSERT_FALSE(bitmap.handle().is_null());
    // The decoder must be told the full encoded size; a shorter length would cut the image off
    // even with the right bytes passed.
    const std::string n = std::to_string(png.size());
    EXPECT_EQ(calls(), (strings{"BitmapFactory.decodeByteArray bytes=" + n + " offset=0 length=" + n + " png=true"}));
    EXPECT_EQ(last_bytes(), png);
    // The class handle is gone; the bitmap is the caller's.
    EXPECT_EQ(m_released, (strings{"class android.graphics.BitmapFactory"}));
    EXPECT_EQ(bridge().live_handles(), 1u);
    bridge().release(bitmap.handle());
    EXPECT_EQ(bridge().live_handles(), 0u);
}

// Mostly the reverse of acquisition, with one exception: the factory class was taken before the
// bitmap but goes first, because the conversion releases it before returning. The outer handles
// then follow, from the bitmap back to the media store class.
const strings export_releases = {"class android.graphics.BitmapFactory",
                                 "result of decodeByteArray",
                                 "result of getContentResolver",
                                 "org.lumetta.StudioActivity.currentActivity",
                                 "class org.lumetta.StudioActivity",
                                 "class android.provider.MediaStore$Images$Media"};

TEST_F(gallery_export_jvm_test, InsertsTheDecodedBitmapWithTitleAndDescriptionAndReturnsTheAddress) {
    // Non-BMP text crosses as real UTF-16 (JNI's "modified UTF-8" would mangle it).
    const std::string title = "夜の撮影 🌙";
    const std::string description = "Lumetta — studio";
    const gallery_result r = SaveImageToGallery(bridge(), small_image(), title, description);
    ASSERT_TRUE(r.ok) << r.error;
    const strings log = calls();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "getContentResolver on activity");
    EXPECT_EQ(log[1].rfind("BitmapFactory.decodeByteArray", 0), 0u) << log[1];
    // The bitmap passed on is the one decodeByteArray made: its number is in the address.
    ASSERT_TRUE(r.text.has_value());
    const std::string number = r.text->substr(r.text->rfind('/') + 1);
    EXPECT_EQ(*r.text, "content://media/external/images/media/" + number);
    EXPECT_EQ(log[2], "MediaStore.Images.Media.insertImage resolver=content resolver bitmap=bitmap " + number +
                          " title=[" + title + "] description=[" + description + "]");
    EXPECT_EQ(m_released, export_releases);
    EXPECT_EQ(bridge().live_handles(), 0u);
}

// Success and a returned address are separate answers: ok says that every call went through, while
// a missing text means the store itself answered null. Callers have to check both.
TEST_F(gallery_export_jvm_test, EmptyTextsGoUnchangedAndANullAnswerComesBackAsNull) {
    answer_null_from("insertImage");
    const gallery_result r = SaveImageToGallery(bridge(), small_image(), "", "");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.text.has_value());
    const strings log = calls();
    ASSERT_EQ(log.size(), 3u);
    // Empty brackets show that empty strings were passed as strings and not turned into null.
    EXPECT_NE(log[2].find(" title=[] description=[]"), std::string::npos) << log[2];
    EXPECT_EQ(m_released, export_releases);
}

TEST_F(gallery_export_jvm_test, AFailingStepReleasesEverythingTakenSoFarLastFirst) {
    struct step {
        const char* method;  // made to throw
        const char* error_part;
        strings released;
    };
    // The steps run from the last call to the first, so the lists shrink. insertImage fails with
    // all six handles taken; decodeByteArray fails with five, as there is no bitmap yet;
    // getContentResolver fails with three.
    const step steps[] = {
        // Step 5: the media store raises.
        {"insertImage", "injected failure in insertImage", export_releases},
        // Step 4: the decoder raises; its class handle and everything before go.
        {"decodeByteArray", "injected failure in decodeByteArray",
         {"class android.graphics.BitmapFactory", "result of getContentResolver",
          "org.lumetta.StudioActivity.currentActivity", "class org.lumetta.StudioActivity",
          "class android.provider.MediaStore$Images$Media"}},
        // Step 3.
        {"getContentResolver", "injected failure in getContentResolver",
         {"org.lumetta.StudioActivity.currentActivity", "class org.lumetta.StudioActivity",
          "class android.provider.MediaStore$Images$Media"}},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.method);
        fresh_case();
        fail_on(s.method);
        const gallery_result r = SaveImageToGallery(bridge(), small_image(), "t", "d");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(s.error_part), std::string::npos) << r.error;
        // The exact list checks the order, and the live count after it shows that no handle was
        // taken and left out of the list.
        EXPECT_EQ(m_released, s.released);
        EXPECT_EQ(bridge().live_handles(), 0u);
    }
}

// Reading the null activity field is no error in itself; the export fails at the first call made
// on it. The two class handles already taken are released, and the null one has no entry because
// it was never counted.
TEST_F(gallery_export_jvm_test, NoRunningActivityFailsBeforeAnyAndroidCall) {
    set_current_activity_null();
    const gallery_result r = SaveImageToGallery(bridge(), small_image(), "t", "d");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("getContentResolver"), std::string::npos) << r.error;
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(m_released, (strings{"class org.lumetta.StudioActivity", "class android.provider.MediaStore$Images$Media"}));
    EXPECT_EQ(bridge().live_handles(), 0u);
}

}  // namespace
}  // namespace lumetta::testing
