// The engine's way of reaching Android classes and objects: class handles, objects, static field
// reads, static and instance calls. On the phone it is JNI (android_jni/jni_bridge.h); on the
// desktop it is desktop_bridge, a small emulation of the few classes the studio reaches.
//
// Members are named with their JNI type signatures ("([BII)Landroid/graphics/Bitmap;"), so a null
// argument still picks the right overload and both sides agree on every type. A handle stays valid
// until released; bridge_scope releases the ones an operation took, last taken first, however the
// operation ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumetta {

// The engine's player activity class, whose static field "currentActivity" holds the running activity.
inline constexpr const char* player_activity_class = "org.lumetta.StudioActivity";

// A class or an object on the other side; id 0 is the null reference.
struct bridge_handle {
    std::uint64_t id = 0;
    bool is_null() const { return id == 0; }
    friend bool operator==(bridge_handle, bridge_handle) = default;
};

// A null reference where the signature wants an object, a string or an array.
struct bridge_null {
    friend bool operator==(bridge_null, bridge_null) = default;
};

// What crosses the bridge. Strings are UTF-8 on our side.
using bridge_value = std::variant<bridge_null, bool, std::int32_t, std::int64_t, std::string,
                                  std::vector<std::uint8_t>, std::vector<std::string>, bridge_handle>;

struct bridge_result {
    bool ok = false;
    bridge_value value;  // bridge_null for a void call or a null reference
    std::string error;   // when !ok: the missing class or member, a bad argument, or the exception raised

    static bridge_result success(bridge_value v) { return {true, std::move(v), {}}; }
    static bridge_result failure(std::string why) { return {false, bridge_null{}, std::move(why)}; }
    // The object or class handed back (null handle for a null reference or another kind of value).
    bridge_handle handle() const;
    // Text handed back; nullopt for a null string (or another kind of value).
    std::optional<std::string> text() const;
};

// ---- JNI type signatures ----
enum class bridge_type { void_type, boolean, int32, int64, string, byte_array, string_array, object };

struct bridge_signature {
    std::vector<bridge_type> parameters;
    bridge_type result = bridge_type::void_type;
};

// Parses a method signature "(...)R"; a field signature is a lone type ("Landroid/app/Activity;").
// Only the types above are supported; anything else is an error naming the part that is not.
std::optional<bridge_signature> parse_method_signature(std::string_view signature, std::string& error);
std::optional<bridge_type> parse_field_signature(std::string_view signature, std::string& error);
// Empty when the argument fits the parameter type; otherwise what is wrong, for the error text.
std::string check_argument(bridge_type wanted, const bridge_value& given);
std::string describe_value(const bridge_value& v);

class android_bridge {
public:
    virtual ~android_bridge() = default;

    // A class by its binary name: dots between packages, '$' before a nested class
    // ("android.provider.MediaStore$Images$Media"). The value is a handle.
    virtual bridge_result find_class(const std::string& name) = 0;
    // A static field of a class; an object field's value is a handle (null handle when the field is null).
    virtual bridge_result get_static_field(bridge_handle cls, const std::string& name, const std::string& type_signature) = 0;
    virtual bridge_result call_static(bridge_handle cls, const std::string& name, const std::string& signature,
                                      const std::vector<bridge_value>& args) = 0;
    virtual bridge_result call(bridge_handle object, const std::string& name, const std::string& signature,
                               const std::vector<bridge_value>& args) = 0;
    // Lets go of a handle; the null handle is ignored, an unknown one is logged.
    virtual void release(bridge_handle h) = 0;

    // Handles taken and not yet released, and what each one is ("class android.graphics.BitmapFactory",
    // "result of getContentResolver"): leak checks and error messages read them.
    virtual std::size_t live_handles() const = 0;
    virtual std::string describe(bridge_handle h) const = 0;

    // Called with a handle's description each time one is released, in release order.
    void set_release_observer(std::function<void(const std::string&)> fn) { m_release_observer = std::move(fn); }

protected:
    void notify_release(const std::string& description) const {
        if (m_release_observer) m_release_observer(description);
    }

private:
    std::function<void(const std::string&)> m_release_observer;
};

// Holds what an operation took from the bridge and releases it when the operation ends, the last
// taken first, whether it ends normally or by a failure.
class bridge_scope {
public:
    explicit bridge_scope(android_bridge& bridge) : m_bridge(bridge) {}
    ~bridge_scope();
    bridge_scope(const bridge_scope&) = delete;
    bridge_scope& operator=(const bridge_scope&) = delete;

    // Holds the handle a successful result carries and returns it; a failed result, a null handle
    // or a value of another kind holds nothing.
    bridge_handle hold(const bridge_result& r);
    bridge_handle hold(bridge_handle h);
    // Hands a held handle over to the caller: this scope will not release it.
    bridge_handle pass(bridge_handle h);

private:
    android_bridge& m_bridge;
    std::vector<bridge_handle> m_held;
};

}  // namespace lumetta
