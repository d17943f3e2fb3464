/*
 * Keeps a table of numbered entries, each a class or an object, and answers bridge calls by
 * comparing class, member and signature strings with a fixed set. A call first looks up its
 * target, then has its arguments checked, and only then runs the matching emulation, which relies
 * on those checks when it reads its arguments. A picture takes two calls: decoding stores pixels
 * in an entry, and inserting finds them by handle and writes a PNG. Misuse gives a failed result;
 * trouble while decoding or storing gives a log line and a successful null.
 */
#include "platform/android/desktop_bridge.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <stb/stb_image.h>

#include "platform/engine_log.h"
#include "platform/mesh.h"
#include "platform/files.h"
#include "platform/png_writer.h"

namespace lumetta {

namespace fs = std::filesystem;

namespace {

// The classes, members and signatures emulated here: exactly what the phone code reaches.
constexpr const char* activity_type = "android.app.Activity";
constexpr const char* context_type = "android.content.Context";
constexpr const char* resolver_type = "android.content.ContentResolver";
constexpr const char* bitmap_type = "android.graphics.Bitmap";
constexpr const char* scanner_class = "android.media.MediaScannerConnection";
constexpr const char* bitmap_factory_class = "android.graphics.BitmapFactory";
constexpr const char* media_class = "android.provider.MediaStore$Images$Media";

// Signatures are compared as whole strings, so a caller's text must match these to the character;
// one that parses but differs ends in NoSuchMethodError.
constexpr const char* scan_file_sig =
    "(Landroid/content/Context;[Ljava/lang/String;[Ljava/lang/String;"
    "Landroid/media/MediaScannerConnection$OnScanCompletedListener;)V";
constexpr const char* decode_sig = "([BII)Landroid/graphics/Bitmap;";
constexpr const char* insert_sig =
    "(Landroid/content/ContentResolver;Landroid/graphics/Bitmap;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* activity_field_sig = "Landroid/app/Activity;";
constexpr const char* app_context_sig = "()Landroid/content/Context;";
constexpr const char* resolver_sig = "()Landroid/content/ContentResolver;";

// An Android Activity is itself a Context, so members and arguments that want a context accept
// either type.
bool is_context(const std::string& type) { return type == activity_type || type == context_type; }

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is broken.
std::size_t utf8_sequence(const std::string& s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    // The lead byte's high bits give the length and its low bits start the code point. For E2 82
    // AC, n is 3 and cp goes from 2 to 0x82 to 0x20AC.
    if ((b0 & 0xE0) == 0xC0) n = 2, cp = b0 & 0x1F;
    else if ((b0 & 0xF0) == 0xE0) n = 3, cp = b0 & 0x0F;
    else if ((b0 & 0xF8) == 0xF0) n = 4, cp = b0 & 0x07;
    else return 0;
    // A sequence cut off by the end of the string counts as broken; this has to come before the
    // loop reads the following bytes.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by length, this refuses overlong forms: C0 AF decodes to 0x2F, which is below the
    // 0x80 that two bytes must reach. Surrogates and values above 0x10FFFF are refused too.
    static constexpr std::uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

std::string file_uri(const fs::path& file) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    // The bytes are taken as unsigned so that the shift below gives an index from 0 to 15. A space
    // becomes %20 and the two bytes C3 A9 become %C3%A9, while '/' stays as the separator.
    for (unsigned char c : file.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Creates `file` empty, failing when it exists: the name is ours before any bytes are written, so
// two pictures with one title never replace each other.
bool reserve_name(const fs::path& file, int& error_number) {
    // O_EXCL makes the test for an existing file and the creation one step, so another process
    // cannot take the name in between.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_number = errno;
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

std::string gallery_file_stem(const std::string& title) {
    std::string out;
    for (std::size_t i = 0; i < title.size();) {
        const std::size_t n = utf8_sequence(title, i);
        // A broken byte costs one '_' and a step of one, so decoding picks up again at the very
        // next byte.
        if (n == 0) {
            out += '_';
            ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(title[i]);
        if (n == 1 && (c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c))) out += '_';
        else out.append(title, i, n);
        i += n;
    }
    // Trimming comes after the replacement: " a/b. " first becomes " a_b. " and then "a_b". A
    // title of nothing but spaces and dots has no first character to keep.
    const auto first = out.find_first_not_of(" .");
    if (first == std::string::npos) return "image";
    out = out.substr(first, out.find_last_not_of(" .") - first + 1);
    if (out.size() > 120) {
        // Steps back from byte 120 while it is a continuation byte. One ASCII letter followed by
        // forty 3-byte characters is 121 bytes; byte 120 ends the last character, so cut falls to
        // 118 and that character is dropped whole.
        std::size_t cut = 120;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
        // The cut can leave a space or dot at the new end, so the tail is trimmed a second time.
        out.erase(out.find_last_not_of(" .") + 1);
    }
    return out.empty() ? "image" : out;
}

desktop_bridge::desktop_bridge(engine_log& log, fs::path gallery_folder)
    : m_log(log), m_gallery(std::move(gallery_folder)) {}

// Entries still in the table are handles the caller forgot; they are logged in the order they were
// taken. The log is held by reference and must outlive the bridge.
desktop_bridge::~desktop_bridge() {
    for (const auto& [id, e] : m_entries)
        m_log.error("Android bridge: '" + e.description + "' was never released");
}

// Ids start at 1, because 0 is the null handle, and are not reused, so a handle kept after its
// release is found to be unknown instead of naming a newer entry. The table has no lock of its
// own.
bridge_handle desktop_bridge::add(entry e) {
    const std::uint64_t id = m_next_id++;
    m_entries.emplace(id, std::move(e));
    return {id};
}

const desktop_bridge::entry* desktop_bridge::find(bridge_handle h) const {
    auto it = m_entries.find(h.id);
    return it == m_entries.end() ? nullptr : &it->second;
}

std::string desktop_bridge::describe(bridge_handle h) const {
    if (h.is_null()) return "null";
    const entry* e = find(h);
    return e ? e->description : "unknown handle #" + std::to_string(h.id);
}

void desktop_bridge::release(bridge_handle h) {
    if (h.is_null()) return;
    auto it = m_entries.find(h.id);
    if (it == m_entries.end()) {
        m_log.error("Android bridge: release of unknown handle #" + std::to_string(h.id) + " (released twice?)");
        return;
    }
    // The description is moved out before the entry goes, and the observer is told after the
    // erase, so live_handles() no longer counts this handle when the observer runs.
    const std::string description = std::move(it->second.description);
    m_entries.erase(it);
    notify_release(description);
}

bridge_result desktop_bridge::find_class(const std::string& name) {
    static const char* known[] = {player_activity_class, scanner_class, bitmap_factory_class, media_class,
                                  activity_type, context_type, resolver_type, bitmap_type};
    // Each lookup adds a new entry, even for a class already found, so each handle returned needs
    // its own release.
    for (const char* k : known)
        if (name == k) return bridge_result::success(add({true, name, "class " + name, nullptr}));
    return bridge_result::failure("java.lang.ClassNotFoundException: " + name + " (not emulated by the desktop bridge)");
}

bridge_result desktop_bridge::get_static_field(bridge_handle cls, const std::string& name, const std::string& sig) {
    const entry* c = find(cls);
    // A null handle fails here as well: no entry has id 0, so the message reads "null is not a
    // class".
    if (!c || !c->is_class) return bridge_result::failure("static field " + name + ": " + describe(cls) + " is not a class");
    std::string error;
    if (!parse_field_signature(sig, error)) return bridge_result::failure(error);
    if (c->type == player_activity_class && name == "currentActivity" && sig == activity_field_sig)
        return bridge_result::success(add({false, activity_type, c->type + ".currentActivity", nullptr}));
    return bridge_result::failure("java.lang.NoSuchFieldError: " + c->type + "." + name + " " + sig);
}

// Success only means that the signature parses and the arguments fit it; whether the member exists
// is decided afterwards by the caller.
bridge_result desktop_bridge::check_call(const std::string& owner, const std::string& name, const std::string& sig,
                                         const std::vector<bridge_value>& args) const {
    std::string error;
    auto parsed = parse_method_signature(sig, error);
    if (!parsed) return bridge_result::failure(owner + "." + name + ": " + error);
    if (parsed->parameters.size() != args.size())
        return bridge_result::failure(owner + "." + name + sig + " takes " + std::to_string(parsed->parameters.size()) +
                                      " arguments, " + std::to_string(args.size()) + " given");
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string wrong = check_argument(parsed->parameters[i], args[i]);
        // A handle argument must be null or name a live entry. The emulations depend on this when
        // they use the result of find() after testing only for null.
        if (const auto* h = std::get_if<bridge_handle>(&args[i]); wrong.empty() && h && !h->is_null() && !find(*h))
            wrong = "unknown or released handle #" + std::to_string(h->id);
        if (!wrong.empty())
            return bridge_result::failure(owner + "." + name + " argument " + std::to_string(i + 1) + ": " + wrong);
    }
    return bridge_result::success(bridge_null{});
}

bridge_result desktop_bridge::call_static(bridge_handle cls, const std::string& name, const std::string& sig,
                                          const std::vector<bridge_value>& args) {
    const entry* c = find(cls);
    if (!c || !c->is_class) return bridge_result::failure("static call " + name + ": " + describe(cls) + " is not a class");
    const std::string owner = c->type;
    // This has to run before the dispatch: an exact signature match together with the checked
    // argument count is what lets the emulations index args directly.
    if (bridge_result r = check_call(owner, name, sig, args); !r.ok) return r;
    if (owner == scanner_class && name == "scanFile" && sig == scan_file_sig) return scan_file(args);
    if (owner == bitmap_factory_class && name == "decodeByteArray" && sig == decode_sig) return decode_byte_array(args);
    if (owner == media_class && name == "insertImage" && sig == insert_sig) return insert_image(args);
    return bridge_result::failure("java.lang.NoSuchMethodError: static " + owner + "." + name + sig);
}

bridge_result desktop_bridge::call(bridge_handle object, const std::string& name, const std::string& sig,
                                   const std::vector<bridge_value>& args) {
    if (object.is_null()) return bridge_result::failure("java.lang.NullPointerException: " + name + " called on null");
    const entry* o = find(object);
    // Class entries are refused here, just as call_static refuses objects, since both kinds share
    // one table.
    if (!o || o->is_class) return bridge_result::failure("call " + name + ": " + describe(object) + " is not an object");
    const std::string type = o->type;
    if (bridge_result r = check_call(type, name, sig, args); !r.ok) return r;
    if (is_context(type) && name == "getApplicationContext" && sig == app_context_sig)
        return bridge_result::success(add({false, context_type, "result of getApplicationContext", nullptr}));
    if (is_context(type) && name == "getContentResolver" && sig == resolver_sig)
        return bridge_result::success(add({false, resolver_type, "result of getContentResolver", nullptr}));
    return bridge_result::failure("java.lang.NoSuchMethodError: " + type + "." + name + sig);
}

bridge_result desktop_bridge::scan_file(const std::vector<bridge_value>& args) {
    const auto* context = std::get_if<bridge_handle>(&args[0]);
    // The null test must come before find(), which returns nullptr for id 0; check_call has
    // already ruled out other unknown handles.
    if (!context || context->is_null() || !is_context(find(*context)->type))
        return bridge_result::failure("java.lang.NullPointerException: scanFile needs a context");
    const auto* paths = std::get_if<std::vector<std::string>>(&args[1]);
    if (!paths) return bridge_result::failure("java.lang.NullPointerException: scanFile needs paths");
    for (const auto& p : *paths)
        m_log.info("media scan of " + p + ": the desktop has no media index, nothing to announce");
    return bridge_result::success(bridge_null{});
}

bridge_result desktop_bridge::decode_byte_array(const std::vector<bridge_value>& args) {
    const auto* data = std::get_if<std::vector<std::uint8_t>>(&args[0]);
    if (!data) return bridge_result::failure("java.lang.NullPointerException: decodeByteArray of null data");
    // Widened to 64 bits so that the sum below cannot overflow: offset 1 with length 2147483647
    // would not fit in 32 bits.
    const std::int64_t offset = std::get<std::int32_t>(args[1]);
    const std::int64_t length = std::get<std::int32_t>(args[2]);
    if (offset < 0 || length < 0 || offset + length > static_cast<std::int64_t>(data->size()))
        return bridge_result::failure("java.lang.ArrayIndexOutOfBoundsException: offset " + std::to_string(offset) +
                                      ", length " + std::to_string(length) + " of " + std::to_string(data->size()) +
                                      " bytes");
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb expand grey or RGB pictures to RGBA, so the buffer holds w *
    // h * 4 bytes whatever the source had.
    stbi_uc* pixels = stbi_load_from_memory(data->data() + offset, static_cast<int>(length), &w, &h, &channels, 4);
    if (!pixels) {
        // Android answers null for bytes it cannot decode.
        const char* why = stbi_failure_reason();
        m_log.error(std::string("BitmapFactory.decodeByteArray: cannot decode ") + std::to_string(length) +
                    " bytes (" + (why ? why : "unknown reason") + ")");
        // The result is ok with a null handle, so a caller that tests only ok will miss the failed
        // decode.
        return bridge_result::success(bridge_handle{});
    }
    auto img = std::make_shared<image_data>();
    img->width = w;
    img->height = h;
    // The pixels are copied so that stb's buffer can be freed at once; the entry then owns its own
    // copy.
    img->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return bridge_result::success(add({false, bitmap_type, "result of decodeByteArray", std::move(img)}));
}

bridge_result desktop_bridge::insert_image(const std::vector<bridge_value>& args) {
    const auto* resolver = std::get_if<bridge_handle>(&args[0]);
    if (!resolver || resolver->is_null() || find(*resolver)->type != resolver_type)
        return bridge_result::failure("java.lang.NullPointerException: insertImage needs a content resolver");
    const auto* bitmap_handle = std::get_if<bridge_handle>(&args[1]);
    // A missing bitmap is not a failed call, unlike a missing resolver above: it is logged and
    // answered with null.
    const entry* bitmap = bitmap_handle && !bitmap_handle->is_null() ? find(*bitmap_handle) : nullptr;
    const auto* title = std::get_if<std::string>(&args[2]);
    const auto* description = std::get_if<std::string>(&args[3]);
    // Android's media store catches what goes wrong while storing and answers null.
    if (!bitmap || !bitmap->bitmap) {
        m_log.error("MediaStore.Images.Media.insertImage: no bitmap to store");
        return bridge_result::success(bridge_null{});
    }
    const std::string title_text = title ? *title : std::string();
    const image_data& img = *bitmap->bitmap;
    // Encoding comes before any work on the disk, so a picture that cannot be encoded leaves
    // neither a folder nor a reserved name behind.
    const std::vector<std::uint8_t> png = encode_png_rgba_as_rgb(
        img.rgba.data(), img.width, img.height, static_cast<std::size_t>(img.width) * 4, false,
        {{"Title", title_text}, {"Description", description ? *description : std::string()}});
    if (png.empty()) {
        m_log.error("MediaStore.Images.Media.insertImage: cannot encode the " + std::to_string(img.width) + "x" +
                    std::to_string(img.height) + " picture '" + title_text + "'");
        return bridge_result::success(bridge_null{});
    }
    std::error_code ec;
    fs::create_directories(m_gallery, ec);
    // Only ec tells of failure here; a folder that already exists leaves it clear.
    if (ec) {
        m_log.error("MediaStore.Images.Media.insertImage: cannot create the gallery folder " + m_gallery.string() +
                    ": " + ec.message());
        return bridge_result::success(bridge_null{});
    }
    const std::string stem = gallery_file_stem(title_text);
    fs::path file;
    int error_number = 0;
    // For the stem "cat" this tries cat.png, cat_2.png, cat_3.png and so on, up to cat_10000.png.
    for (int n = 1; n <= 10000; ++n) {
        file = m_gallery / (n == 1 ? stem + ".png" : stem + "_" + std::to_string(n) + ".png");
        if (reserve_name(file, error_number)) break;
        file.clear();
        // Only a taken name is worth another number; an error such as a denied permission would
        // repeat for each one. Clearing file first is what marks the failure after the loop.
        if (error_number != EEXIST) break;
    }
    if (file.empty()) {
        m_log.error("MediaStore.Images.Media.insertImage: no free name for '" + stem + ".png' in " + m_gallery.string() +
                    ": " + std::strerror(error_number));
        return bridge_result::success(bridge_null{});
    }
    std::string error;
    if (!write_file_atomically(file, png, error)) {
        // Removes the empty file that reserved the name, so a failed write does not leave a blank
        // picture in the gallery or use up the title.
        fs::remove(file, ec);
        m_log.error("MediaStore.Images.Media.insertImage: " + error);
        return bridge_result::success(bridge_null{});
    }
    const fs::path absolute = fs::absolute(file, ec);
    m_log.info("gallery: stored '" + title_text + "' as " + file.string());
    // If the absolute path cannot be worked out, the URI is built from the path as it stands.
    return bridge_result::success(file_uri(ec ? file : absolute));
}

}  // namespace lumetta
