// The gallery export on the desktop: the desktop bridge stores the picture in the photos folder,
// named after its title, with the texts as PNG chunks, and answers its URI; and it takes and
// releases bridge handles exactly as the phone's JNI bridge does.
#include "photo/gallery_export.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/android/android_paths.h"
#include "platform/android/desktop_bridge.h"
#include "platform/android/media_scanner.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/mesh.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

// Builds an opaque RGBA picture row by row. At 6 by 4 no channel exceeds 200, and red and green
// together differ for each pixel, so a flipped or shifted picture cannot compare equal. From x = 7
// on, red would wrap around at 256.
image_data gradient(int w, int h) {
    image_data img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.rgba.insert(img.rgba.end(), {std::uint8_t(x * 40), std::uint8_t(y * 60), std::uint8_t(x * y), 255});
    return img;
}

// Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
// cannot be opened gives an empty vector.
std::vector<std::uint8_t> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// keyword -> text of every tEXt and uncompressed iTXt chunk.
std::map<std::string, std::string> text_chunks(const std::vector<std::uint8_t>& png) {
    std::map<std::string, std::string> out;
    // The walk starts after the 8-byte PNG signature. A chunk is a 4-byte length, a 4-byte type,
    // the body and a 4-byte checksum, so the fixed part is 12 bytes and the length counts the body
    // alone.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // PNG stores the length with its highest byte first, so it is put together byte by byte,
        // whatever the byte order of the machine.
        const std::size_t len = (std::size_t(png[at]) << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        const std::string body(png.begin() + at + 8, png.begin() + at + 8 + len);
        const std::size_t nul = body.find('\0');
        if (type == "tEXt") {
            out[body.substr(0, nul)] = body.substr(nul + 1);
        } else if (type == "iTXt") {
            // keyword NUL, compression flag, method, language NUL, translated keyword NUL, text
            std::size_t p = body.find('\0', nul + 3);
            // The search above starts at nul + 3 to pass the compression flag and method, which
            // are zero bytes themselves and would be taken for the end of the language. This one
            // finds the end of the translated keyword, after which the text begins.
            p = body.find('\0', p + 1);
            out[body.substr(0, nul)] = body.substr(p + 1);
        }
        at += 12 + len;
    }
    return out;
}

struct desktop_gallery : ::testing::Test {
    desktop_gallery() {
        log.set_echo_to_stderr(false);
        // The folder is named but not created, so a first save has to create it.
        services.folders.photos = temp.path() / "photos";
    }
    // Exports the current picture and gives back its URI, or an empty string when the export
    // fails. The reason is then found in the log.
    std::string save(const std::string& title, const std::string& description = "") {
        return SaveImageToGallery(services, picture, title, description);
    }
    testing::temp_folder temp;
    engine_log log;
    // Built from log, so log must stay declared before it: members are created in this order and
    // destroyed in reverse.
    engine services{log};
    image_data picture = gradient(6, 4);
};

TEST(gallery_file_stem, TitlesBecomeSafeFileNames) {
    // Spaces and dots are cut from both ends, and a title with nothing left becomes image. Control
    // characters and bytes that are not valid UTF-8 turn into one underscore each, so the final
    // newline stays as an underscore instead of being cut. The limit of 120 counts bytes, not
    // characters.
    const std::pair<std::string, std::string> cases[] = {
        {"Sunset", "Sunset"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"  ..hidden. ", "hidden"},
        {"..", "image"},
        {"", "image"},
        {"tab\there\n", "tab_here_"},
        {"夜景 🌙", "夜景 🌙"},
        {"bad\xff\xc3", "bad__"},
        {std::string(130, 'x'), std::string(120, 'x')},
        // The cut keeps whole code points: 119 ASCII bytes and a three-byte character do not fit in 120.
        {std::string(119, 'x') + "景", std::string(119, 'x')},
    };
    for (const auto& [title, stem] : cases) EXPECT_EQ(gallery_file_stem(title), stem) << title;
}

TEST_F(desktop_gallery, StoresAPngNamedAfterTheTitleWithBothTextsAndAnswersItsUri) {
    const std::string uri = save("Studio 夜景", "Posed at dusk — 2 lights");
    const fs::path file = services.folders.photos / "Studio 夜景.png";
    ASSERT_TRUE(fs::exists(file)) << log.recent().back();
    // The URI escapes each UTF-8 byte of the name, so one such character becomes three escapes,
    // while the file on disk keeps the plain name. The folder part is compared unescaped, so the
    // temporary path must hold no character that needs escaping.
    EXPECT_EQ(uri, "file://" + (temp.path() / "photos").string() + "/Studio%20%E5%A4%9C%E6%99%AF.png");

    const std::vector<std::uint8_t> bytes = read_all(file);
    const auto texts = text_chunks(bytes);
    EXPECT_EQ(texts.at("Title"), "Studio 夜景");
    EXPECT_EQ(texts.at("Description"), "Posed at dusk — 2 lights");

    int w = 0, h = 0, n = 0;
    // The 4 asks for RGBA whatever the file holds, so the decoded bytes line up with picture.rgba.
    // PNG loses nothing, and the comparison can be exact.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    EXPECT_TRUE(std::equal(picture.rgba.begin(), picture.rgba.end(), pixels));
    stbi_image_free(pixels);
}

// Suffixes start at 2 and pass over names already taken, even by files the export did not write:
// the three saves give Look, Look_3 and Look_4.
TEST_F(desktop_gallery, ASecondPictureWithTheSameTitleGetsTheNextSuffixAndNothingIsReplaced) {
    fs::create_directories(services.folders.photos);
    std::ofstream(services.folders.photos / "Look_2.png") << "someone else's file";
    EXPECT_NE(save("Look"), "");
    EXPECT_NE(save("Look"), "");  // Look_2 is taken: Look_3
    EXPECT_NE(save("Look"), "");
    strings names;
    for (const auto& e : fs::directory_iterator(services.folders.photos)) names.push_back(e.path().filename());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (strings{"Look.png", "Look_2.png", "Look_3.png", "Look_4.png"}));
    const auto kept = read_all(services.folders.photos / "Look_2.png");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "someone else's file");
}

// The fallback name image is used for the file only. The Title text stays empty and its chunk is
// still written.
TEST_F(desktop_gallery, EmptyTextsAreStoredAsTheyCame) {
    ASSERT_NE(save("", ""), "");
    const auto texts = text_chunks(read_all(services.folders.photos / "image.png"));
    EXPECT_EQ(texts.at("Title"), "");
    EXPECT_EQ(texts.at("Description"), "");
}

TEST_F(desktop_gallery, AnUnwritableFolderOrAnEmptyImageAnswersEmptyAndSaysWhy) {
    // A plain file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the test runs with.
    std::ofstream(temp.path() / "not_a_folder") << "x";
    services.folders.photos = temp.path() / "not_a_folder" / "photos";
    EXPECT_EQ(save("Lost"), "");
    EXPECT_TRUE(log.contains("cannot create the gallery folder")) << log.recent().back();

    // The folder is made usable again, so the second failure can only come from the empty picture.
    services.folders.photos = temp.path() / "photos";
    picture = image_data{};
    EXPECT_EQ(save("Empty"), "");
    EXPECT_TRUE(log.contains("nothing to encode")) << log.recent().back();
    EXPECT_FALSE(fs::exists(services.folders.photos / "Empty.png"));
}

// The phone's JNI tests check these same release orders against the JVM.
TEST_F(desktop_gallery, TakesAndReleasesHandlesAsThePhoneDoes) {
    desktop_bridge bridge(log, services.folders.photos);
    strings released;
    // The observer gets a description for each handle as it is released. The lists below are
    // compared as vectors, so the order counts as well as the set.
    bridge.set_release_observer([&](const std::string& d) { released.push_back(d); });

    std::string error;
    ASSERT_TRUE(request_media_scan(bridge, "/sdcard/DCIM/lumetta/Girl_20250101090503.png", error)) << error;
    EXPECT_TRUE(log.contains("media scan of /sdcard/DCIM/lumetta/Girl_20250101090503.png"));
    EXPECT_EQ(released, (strings{"class android.media.MediaScannerConnection", "result of getApplicationContext",
                                 "org.lumetta.StudioActivity.currentActivity", "class org.lumetta.StudioActivity"}));

    released.clear();
    const gallery_result r = SaveImageToGallery(bridge, picture, "t", "d");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(released, (strings{"class android.graphics.BitmapFactory", "result of decodeByteArray",
                                 "result of getContentResolver", "org.lumetta.StudioActivity.currentActivity",
                                 "class org.lumetta.StudioActivity", "class android.provider.MediaStore$Images$Media"}));
    // The list shows what was released, while this shows that nothing is still held, which a
    // handle missing from the expected list could otherwise hide.
    EXPECT_EQ(bridge.live_handles(), 0u);
}

TEST_F(desktop_gallery, TheEmulationRefusesWhatThePhoneWouldRefuse) {
    desktop_bridge bridge(log, services.folders.photos);
    // A failed lookup comes back as a result with ok false and the Java exception's name in the
    // error text, so callers test the result and need no catch.
    const bridge_result missing = bridge.find_class("android.media.MediaPlayer");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("ClassNotFoundException"), std::string::npos);

    bridge_scope scope(bridge);
    const bridge_handle factory = scope.hold(bridge.find_class("android.graphics.BitmapFactory"));
    const std::vector<std::uint8_t> junk{1, 2, 3, 4};
    struct call {
        std::vector<bridge_value> args;
        bool ok;
        const char* error_part;
    };
    // Each call changes one thing about the arguments. Offset 1 with length 4 reaches 5 in an
    // array of 4 bytes, and a 64-bit offset is refused, not narrowed to the int that the signature
    // asks for.
    const call calls[] = {
        {{junk, std::int32_t{0}, std::int32_t{4}}, true, ""},  // undecodable bytes: Android answers null
        {{junk, std::int32_t{1}, std::int32_t{4}}, false, "ArrayIndexOutOfBoundsException"},
        {{junk, std::int32_t{0}}, false, "takes 3 arguments"},
        {{junk, std::int64_t{0}, std::int32_t{4}}, false, "expected int"},
    };
    for (const call& c : calls) {
        const bridge_result r = bridge.call_static(factory, "decodeByteArray", "([BII)Landroid/graphics/Bitmap;", c.args);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        // A null result is a successful call, so code that decodes a picture has to test the
        // handle as well as ok.
        if (r.ok) EXPECT_TRUE(r.handle().is_null());
        else EXPECT_NE(r.error.find(c.error_part), std::string::npos) << r.error;
    }
    // The arguments fit this shorter signature, so the error comes from looking up a method that
    // does not exist in that form.
    const bridge_result wrong_sig = bridge.call_static(factory, "decodeByteArray", "([BI)Landroid/graphics/Bitmap;",
                                                       {junk, std::int32_t{0}});
    EXPECT_NE(wrong_sig.error.find("NoSuchMethodError"), std::string::npos) << wrong_sig.error;
}

// --platform android on the desktop writes the phone's folders below android_root, never into the
// desktop's own /sdcard.
TEST(android_path, PhoneFoldersLieBelowTheEmulatedRootOnTheDesktop) {
    engine_log log;
    engine services(log);
    services.folders.android_root = "/tmp/phone";
    // The phone path is absolute, and joining it with the path operator as it stands would drop
    // the root. It has to be placed below the root as a relative path.
    EXPECT_EQ(android_path(services, android_photo_folder), fs::path("/tmp/phone/sdcard/DCIM/lumetta"));
    EXPECT_EQ(android_path(services, "/mnt/sdcard/DCIM/Pexora"), fs::path("/tmp/phone/mnt/sdcard/DCIM/Pexora"));
    // With no root set, the path comes back unchanged.
    services.folders.android_root.clear();
    EXPECT_EQ(android_path(services, android_photo_folder), fs::path("/sdcard/DCIM/lumetta"));
}

}  // namespace
}  // namespace lumetta
