/*
 * Carries class lookups, static field reads and Java method calls from C++ through JNI and brings
 * the answers back as bridge values. A call looks its handle up in m_refs, opens a local frame,
 * does the Java work, lets take_exception() turn a throw into a failure, and only then converts or
 * keeps the result. Objects and classes enter m_refs through keep() and leave through release() or
 * the destructor. Everything runs on the one JNIEnv stored at creation, so a bridge must be used
 * and destroyed on the thread that created it.
 */
#include "platform/android_jni/jni_bridge.h"

#include <algorithm>

#include "platform/engine_log.h"

namespace lumetta {

namespace {

// ---------------------------------------------------------------------------------------------
// Strings: Java's are UTF-16. NewStringUTF would want "modified UTF-8", which differs from UTF-8
// for NUL and for everything outside the BMP (emoji in a picture title), so we convert ourselves.
// ---------------------------------------------------------------------------------------------

std::u16string utf8_to_utf16(const std::string& s) {
    std::u16string out;
    // The byte count is an upper bound: sequences of one to three bytes give one unit, four bytes
    // give two, and a rejected byte gives one.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t n = 1;
        std::uint32_t cp = b0;
        if (b0 >= 0x80) {
            // The lead byte sets the length n and supplies the top bits of the code point. A stray
            // continuation byte such as 0x82 matches no pattern and gets n = 0, which marks it
            // invalid.
            if ((b0 & 0xE0) == 0xC0) n = 2, cp = b0 & 0x1F;
            else if ((b0 & 0xF0) == 0xE0) n = 3, cp = b0 & 0x0F;
            else if ((b0 & 0xF8) == 0xF0) n = 4, cp = b0 & 0x07;
            else n = 0;
            // The length test comes before the loop, so a sequence cut off by the end of the
            // string is never read past it.
            bool ok = n != 0 && i + n <= s.size();
            for (std::size_t k = 1; ok && k < n; ++k) {
                const auto b = static_cast<unsigned char>(s[i + k]);
                ok = (b & 0xC0) == 0x80;
                // Each continuation byte adds six bits. E2 82 AC starts with 0x2, becomes 0x82 and
                // ends as 0x20AC, the euro sign.
                cp = (cp << 6) | (b & 0x3F);
            }
            // Indexed by sequence length: the smallest code point that needs that many bytes. It
            // rejects overlong forms, so C0 80 does not pass as NUL but gives two replacement
            // characters, one for each byte.
            static constexpr std::uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
            if (!ok || cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                out.push_back(u'\uFFFD');
                // Moves on by one byte, not n, so that a valid character right after a broken lead
                // byte is still decoded.
                ++i;
                continue;
            }
        }
        if (cp >= 0x10000) {
            // Above the BMP the 20 bits left after the subtraction are split between two
            // surrogates. U+1F600 leaves 0xF600, whose top ten bits 0x3D give D83D and whose low
            // ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

// Does no checking of its own: cp must be a code point up to 0x10FFFF and no surrogate, which
// utf16_to_utf8() ensures before calling. The ranges pick one to four bytes; 0x20AC falls in the
// third and is written as E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf16_to_utf8(const std::u16string& s) {
    std::string out;
    // Only a starting size: units outside ASCII take more than one byte, and the string then
    // grows.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        // A pair is joined only when a high surrogate is directly followed by a low one. A high
        // surrogate at the end, or before some other unit, consumes just itself, and the next unit
        // is read on its own.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // The reverse of the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra increment skips the low half, which would otherwise be seen again as a
            // lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        append_utf8(out, cp);
    }
    return out;
}

// Pops the local frame of one bridge call on every way out of it.
class local_frame {
public:
    local_frame(JNIEnv* env, jint capacity) : m_env(env), m_pushed(env->PushLocalFrame(capacity) == 0) {
        // A failed push leaves an OutOfMemoryError pending. It is cleared here, so callers need
        // only test pushed() and report the failure as text.
        if (!m_pushed) env->ExceptionClear();
    }
    ~local_frame() {
        // Passing null carries no reference over to the outer frame, so whatever must survive the
        // call has to be converted or made global before this runs. A frame that was never pushed
        // must not be popped, since that would take the caller's.
        if (m_pushed) m_env->PopLocalFrame(nullptr);
    }
    bool pushed() const { return m_pushed; }

private:
    JNIEnv* m_env;
    bool m_pushed;
};

// FindClass() wants "android/os/Build", while bridge callers and ClassLoader.loadClass() use the
// dotted form.
std::string slashed(std::string name) {
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------------------------

std::unique_ptr<jni_bridge> jni_bridge::create(JavaVM* vm, engine_log& log, jobject class_loader, std::string& error) {
    if (!vm) {
        error = "no Java VM";
        return nullptr;
    }
    JNIEnv* env = nullptr;
    // Records whether this bridge did the attaching, because the destructor may detach only a
    // thread that was not attached before.
    bool attached = false;
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
            error = "cannot attach this thread to the Java VM";
            return nullptr;
        }
        attached = true;
    } else if (got != JNI_OK) {
        error = "the Java VM offers no JNI 1.6 environment (GetEnv returned " + std::to_string(got) + ")";
        return nullptr;
    }
    // From here on the bridge owns the attachment, so an early return below still detaches the
    // thread through its destructor.
    std::unique_ptr<jni_bridge> bridge(new jni_bridge(vm, env, attached, log));
    if (class_loader) {
        // Declared after the bridge and therefore destroyed before it: the frame must be popped
        // while the thread is still attached.
        local_frame frame(env, 4);
        jclass loader_class = env->GetObjectClass(class_loader);
        bridge->m_load_class = env->GetMethodID(loader_class, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        if (!bridge->m_load_class) {
            error = "the class loader has no loadClass(String): " + bridge->take_exception();
            return nullptr;
        }
        // The caller's reference may be a local one that dies when its native frame returns, so
        // the bridge holds a global one of its own.
        bridge->m_loader = env->NewGlobalRef(class_loader);
    }
    return bridge;
}

jni_bridge::jni_bridge(JavaVM* vm, JNIEnv* env, bool attached, engine_log& log)
    : m_vm(vm), m_env(env), m_attached(attached), m_log(log) {}

jni_bridge::~jni_bridge() {
    // A handle still in the map was never given back by its owner. It is logged by description and
    // its global reference deleted, as otherwise the Java object could not be collected while the
    // VM runs.
    for (const auto& [id, r] : m_refs) {
        m_log.error("Android bridge: '" + r.description + "' was never released");
        m_env->DeleteGlobalRef(r.global);
    }
    if (m_loader) m_env->DeleteGlobalRef(m_loader);
    // Comes last, because m_env is no longer usable once the thread is detached, and the deletions
    // above need it.
    if (m_attached) m_vm->DetachCurrentThread();
}

// Turns a local reference into a handle backed by a global one, which lets the result outlive the
// local frame of the call. A null local gives the default handle. The same Java object kept twice
// gets two handles, and each needs its own release.
bridge_handle jni_bridge::keep(jobject local, bool is_class, std::string description) {
    if (!local) return {};
    jobject global = m_env->NewGlobalRef(local);
    if (!global) return {};
    // Ids start at 1 and only rise, so a released handle is not mistaken for a newer object: its
    // id is simply no longer in the map.
    const std::uint64_t id = m_next_id++;
    m_refs.emplace(id, ref{global, is_class, std::move(description)});
    return {id};
}

// The reference returned still belongs to the bridge. The caller must not delete it, nor use it
// after the handle is released.
jobject jni_bridge::object_of(bridge_handle h) const {
    auto it = m_refs.find(h.id);
    return it == m_refs.end() ? nullptr : it->second.global;
}

std::string jni_bridge::describe(bridge_handle h) const {
    if (h.is_null()) return "null";
    auto it = m_refs.find(h.id);
    return it == m_refs.end() ? "unknown handle #" + std::to_string(h.id) : it->second.description;
}

void jni_bridge::release(bridge_handle h) {
    if (h.is_null()) return;
    auto it = m_refs.find(h.id);
    if (it == m_refs.end()) {
        m_log.error("Android bridge: release of unknown handle #" + std::to_string(h.id) + " (released twice?)");
        return;
    }
    m_env->DeleteGlobalRef(it->second.global);
    // The text is moved out before the entry is erased, and notify_release() runs last, when the
    // handle is already gone from live_handles().
    const std::string description = std::move(it->second.description);
    m_refs.erase(it);
    notify_release(description);
}

// The caller goes on as if nothing were pending, so this has to be called after Java work that may
// throw and before the next ordinary JNI call.
std::string jni_bridge::take_exception() {
    if (!m_env->ExceptionCheck()) return {};
    jthrowable thrown = m_env->ExceptionOccurred();
    // Clearing comes before the lookups below, since JNI allows only a few calls while an
    // exception is pending. The local reference in thrown keeps the object reachable.
    m_env->ExceptionClear();
    std::string text = "a Java exception";
    jclass throwable = m_env->FindClass("java/lang/Throwable");
    jmethodID to_string = throwable ? m_env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    jobject described = to_string ? m_env->CallObjectMethod(thrown, to_string) : nullptr;
    // Asking for the text can fail too, for instance when toString() itself throws. That second
    // exception is dropped and the general text stays.
    if (m_env->ExceptionCheck()) {
        m_env->ExceptionClear();
    } else if (described) {
        auto str = static_cast<jstring>(described);
        std::u16string u16(static_cast<std::size_t>(m_env->GetStringLength(str)), u'\0');
        m_env->GetStringRegion(str, 0, static_cast<jsize>(u16.size()), reinterpret_cast<jchar*>(u16.data()));
        text = utf16_to_utf8(u16);
    }
    // Freed at once, not left to the surrounding frame, so that reporting an exception uses up
    // none of the caller's local references.
    for (jobject local : {static_cast<jobject>(described), static_cast<jobject>(throwable), static_cast<jobject>(thrown)})
        if (local) m_env->DeleteLocalRef(local);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Values across the boundary
// ---------------------------------------------------------------------------------------------

namespace {

// Java value -> ours, for the types the bridge supports (objects are kept by the caller).
bridge_value read_string(JNIEnv* env, jstring s) {
    // Null stays distinct from an empty string. The length counts UTF-16 units, and the region
    // call copies them into our buffer, so there is nothing to hand back to the VM.
    if (!s) return bridge_null{};
    std::u16string u16(static_cast<std::size_t>(env->GetStringLength(s)), u'\0');
    env->GetStringRegion(s, 0, static_cast<jsize>(u16.size()), reinterpret_cast<jchar*>(u16.data()));
    return utf16_to_utf8(u16);
}

bridge_value read_bytes(JNIEnv* env, jbyteArray a) {
    if (!a) return bridge_null{};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(env->GetArrayLength(a)));
    // Java bytes are signed, but the copy keeps the bit pattern: -1 arrives as 255.
    env->GetByteArrayRegion(a, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
    return out;
}

bridge_value read_strings(JNIEnv* env, jobjectArray a) {
    if (!a) return bridge_null{};
    std::vector<std::string> out;
    const jsize n = env->GetArrayLength(a);
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(a, i));
        bridge_value v = read_string(env, s);
        // A null element becomes an empty string, because the result vector has no way to hold
        // null. The positions of the other elements stay as they were.
        out.push_back(std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string());
        // Each element fetched is a new local reference. Without this a long array would outgrow
        // the capacity of the frame.
        if (s) env->DeleteLocalRef(s);
    }
    return out;
}

// The length is passed explicitly, so a NUL inside the text survives. When the VM cannot make the
// string this returns null with an exception pending, which the callers pick up through
// take_exception().
jstring make_string(JNIEnv* env, const std::string& s) {
    const std::u16string u16 = utf8_to_utf16(s);
    return env->NewString(reinterpret_cast<const jchar*>(u16.data()), static_cast<jsize>(u16.size()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Classes, fields, calls
// ---------------------------------------------------------------------------------------------

bridge_result jni_bridge::find_class(const std::string& name) {
    local_frame frame(m_env, 8);
    if (!frame.pushed()) return bridge_result::failure("find class " + name + ": out of JNI local references");
    jobject cls = nullptr;
    // With a loader the dotted name goes to loadClass() as it is; without one FindClass() gets the
    // slashed form.
    if (m_loader) {
        jstring jname = make_string(m_env, name);
        if (jname) cls = m_env->CallObjectMethod(m_loader, m_load_class, jname);
    } else {
        cls = m_env->FindClass(slashed(name).c_str());
    }
    // The exception is tested before cls is used, since the value returned by a call that threw
    // means nothing.
    if (std::string thrown = take_exception(); !thrown.empty() || !cls)
        return bridge_result::failure("class " + name + " not found: " + (thrown.empty() ? "no class" : thrown));
    // The "class " prefix is relied on: get_static_field() and call_static() cut six characters
    // off the description to get the class name.
    return bridge_result::success(keep(cls, true, "class " + name));
}

bridge_result jni_bridge::get_static_field(bridge_handle cls, const std::string& name, const std::string& sig) {
    auto it = m_refs.find(cls.id);
    if (it == m_refs.end() || !it->second.is_class)
        return bridge_result::failure("static field " + name + ": " + describe(cls) + " is not a class");
    const std::string owner = it->second.description.substr(6);  // after "class "
    std::string error;
    // The signature is parsed before any JNI work. It decides which accessor is used below and is
    // also part of the field lookup, so a field of another type is not found at all.
    const auto type = parse_field_signature(sig, error);
    if (!type) return bridge_result::failure(owner + "." + name + ": " + error);
    local_frame frame(m_env, 8);
    if (!frame.pushed()) return bridge_result::failure(owner + "." + name + ": out of JNI local references");
    auto jcls = static_cast<jclass>(it->second.global);
    jfieldID field = m_env->GetStaticFieldID(jcls, name.c_str(), sig.c_str());
    // A failed lookup leaves an exception such as NoSuchFieldError pending; take_exception() both
    // clears it and supplies the reason.
    if (!field) return bridge_result::failure(owner + "." + name + " " + sig + ": " + take_exception());
    bridge_value value;
    switch (*type) {
        case bridge_type::boolean: value = m_env->GetStaticBooleanField(jcls, field) == JNI_TRUE; break;
        case bridge_type::int32: value = static_cast<std::int32_t>(m_env->GetStaticIntField(jcls, field)); break;
        case bridge_type::int64: value = static_cast<std::int64_t>(m_env->GetStaticLongField(jcls, field)); break;
        case bridge_type::string: value = read_string(m_env, static_cast<jstring>(m_env->GetStaticObjectField(jcls, field))); break;
        case bridge_type::byte_array: value = read_bytes(m_env, static_cast<jbyteArray>(m_env->GetStaticObjectField(jcls, field))); break;
        case bridge_type::string_array: value = read_strings(m_env, static_cast<jobjectArray>(m_env->GetStaticObjectField(jcls, field))); break;
        // An object comes back as a new handle that the caller has to release. The other types are
        // copied out and need no release.
        case bridge_type::object: value = keep(m_env->GetStaticObjectField(jcls, field), false, owner + "." + name); break;
        case bridge_type::void_type: break;
    }
    if (std::string thrown = take_exception(); !thrown.empty()) return bridge_result::failure(owner + "." + name + ": " + thrown);
    return bridge_result::success(std::move(value));
}

bridge_result jni_bridge::call_static(bridge_handle cls, const std::string& name, const std::string& sig,
                                      const std::vector<bridge_value>& args) {
    auto it = m_refs.find(cls.id);
    if (it == m_refs.end() || !it->second.is_class)
        return bridge_result::failure("static call " + name + ": " + describe(cls) + " is not a class");
    // One slot for each argument, as any of them may become a Java object, plus 16 for the
    // temporaries of the call: three arguments ask for 19.
    local_frame frame(m_env, static_cast<jint>(16 + args.size()));
    if (!frame.pushed()) return bridge_result::failure(name + ": out of JNI local references");
    return invoke(nullptr, static_cast<jclass>(it->second.global), true, it->second.description.substr(6), name, sig, args);
}

bridge_result jni_bridge::call(bridge_handle object, const std::string& name, const std::string& sig,
                               const std::vector<bridge_value>& args) {
    // A null target is answered here in the form of Java's own exception text, so callers see it
    // like any other throw.
    if (object.is_null()) return bridge_result::failure("java.lang.NullPointerException: " + name + " called on null");
    auto it = m_refs.find(object.id);
    if (it == m_refs.end() || it->second.is_class)
        return bridge_result::failure("call " + name + ": " + describe(object) + " is not an object");
    local_frame frame(m_env, static_cast<jint>(16 + args.size()));
    if (!frame.pushed()) return bridge_result::failure(name + ": out of JNI local references");
    // This is the object's runtime class, so methods it inherits and those its subclass adds are
    // both found, whatever type the field or method that returned it declared.
    jclass cls = m_env->GetObjectClass(it->second.global);
    return invoke(it->second.global, cls, false, it->second.description, name, sig, args);
}

// Shared by call() and call_static(), which open the local frame first; the Java objects made here
// live until that frame is popped. Arguments are checked and converted, the method is looked up,
// called, and its result converted.
bridge_result jni_bridge::invoke(jobject target, jclass cls, bool is_static, const std::string& owner,
                                 const std::string& name, const std::string& sig, const std::vector<bridge_value>& args) {
    const std::string what = owner + "." + name;
    std::string error;
    const auto parsed = parse_method_signature(sig, error);
    if (!parsed) return bridge_result::failure(what + ": " + error);
    // JNI does not compare the arguments with the signature and would read missing or mistyped
    // ones as garbage, so the count and each type are checked before the call.
    if (parsed->parameters.size() != args.size())
        return bridge_result::failure(what + sig + " takes " + std::to_string(parsed->parameters.size()) + " arguments, " +
                                      std::to_string(args.size()) + " given");

    std::vector<jvalue> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = what + " argument " + std::to_string(i + 1) + ": ";
        if (std::string wrong = check_argument(parsed->parameters[i], args[i]); !wrong.empty())
            return bridge_result::failure(arg + wrong);
        jvalue& v = values[i];
        // The default when no branch below sets a value: a null argument or a null handle reaches
        // Java as null.
        v.l = nullptr;
        const bridge_value& a = args[i];
        if (const auto* b = std::get_if<bool>(&a)) {
            v.z = *b ? JNI_TRUE : JNI_FALSE;
        } else if (const auto* n = std::get_if<std::int32_t>(&a)) {
            v.i = *n;
        } else if (const auto* l = std::get_if<std::int64_t>(&a)) {
            v.j = *l;
        } else if (const auto* s = std::get_if<std::string>(&a)) {
            v.l = make_string(m_env, *s);
        } else if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&a)) {
            jbyteArray array = m_env->NewByteArray(static_cast<jsize>(bytes->size()));
            if (array)
                m_env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes->size()),
                                          reinterpret_cast<const jbyte*>(bytes->data()));
            v.l = array;
        } else if (const auto* strings = std::get_if<std::vector<std::string>>(&a)) {
            jclass string_class = m_env->FindClass("java/lang/String");
            jobjectArray array = string_class ? m_env->NewObjectArray(static_cast<jsize>(strings->size()), string_class, nullptr) : nullptr;
            // The loop stops as soon as storing an element has raised an exception; the check
            // after the branches then reports it for this argument.
            for (std::size_t k = 0; array && k < strings->size() && !m_env->ExceptionCheck(); ++k) {
                jstring s = make_string(m_env, (*strings)[k]);
                m_env->SetObjectArrayElement(array, static_cast<jsize>(k), s);
                // The array now holds the string, so the local reference can go. The frame has no
                // slots set aside for the length of the list.
                if (s) m_env->DeleteLocalRef(s);
            }
            v.l = array;
        } else if (const auto* h = std::get_if<bridge_handle>(&a); h && !h->is_null()) {
            // Passes the global reference that the handle already has. A handle missing from the
            // map is refused, so that a released object does not silently become null.
            v.l = object_of(*h);
            if (!v.l) return bridge_result::failure(arg + "unknown or released handle #" + std::to_string(h->id));
        }
        // Catches failures of all the branches above, such as running out of memory for an array,
        // before the next argument or the method lookup touches JNI again.
        if (std::string thrown = take_exception(); !thrown.empty()) return bridge_result::failure(arg + thrown);
    }

    // The signature selects among overloads, so the name alone is not enough, and the return type
    // has to match as well.
    jmethodID method = is_static ? m_env->GetStaticMethodID(cls, name.c_str(), sig.c_str())
                                 : m_env->GetMethodID(cls, name.c_str(), sig.c_str());
    if (!method) return bridge_result::failure(what + sig + ": " + take_exception());

    const jvalue* argv = values.empty() ? nullptr : values.data();
    bridge_value result;
    jobject object_result = nullptr;
    switch (parsed->result) {
        case bridge_type::void_type:
            if (is_static) m_env->CallStaticVoidMethodA(cls, method, argv);
            else m_env->CallVoidMethodA(target, method, argv);
            break;
        case bridge_type::boolean:
            result = (is_static ? m_env->CallStaticBooleanMethodA(cls, method, argv)
                                : m_env->CallBooleanMethodA(target, method, argv)) == JNI_TRUE;
            break;
        case bridge_type::int32:
            result = static_cast<std::int32_t>(is_static ? m_env->CallStaticIntMethodA(cls, method, argv)
                                                         : m_env->CallIntMethodA(target, method, argv));
            break;
        case bridge_type::int64:
            result = static_cast<std::int64_t>(is_static ? m_env->CallStaticLongMethodA(cls, method, argv)
                                                         : m_env->CallLongMethodA(target, method, argv));
            break;
        default:
            // Strings, arrays and plain objects all come back as references. The raw reference is
            // only stored here, because it must not be read until the exception check has passed.
            object_result = is_static ? m_env->CallStaticObjectMethodA(cls, method, argv)
                                      : m_env->CallObjectMethodA(target, method, argv);
            break;
    }
    if (std::string thrown = take_exception(); !thrown.empty()) return bridge_result::failure(what + ": " + thrown);
    // The second step for reference results. Primitive results are already in place, and a void
    // method leaves the value as it was constructed.
    switch (parsed->result) {
        case bridge_type::string: result = read_string(m_env, static_cast<jstring>(object_result)); break;
        case bridge_type::byte_array: result = read_bytes(m_env, static_cast<jbyteArray>(object_result)); break;
        case bridge_type::string_array: result = read_strings(m_env, static_cast<jobjectArray>(object_result)); break;
        // Made global now, since object_result itself dies with the caller's local frame. A null
        // result becomes the default handle.
        case bridge_type::object: result = keep(object_result, false, "result of " + name); break;
        default: break;
    }
    return bridge_result::success(std::move(result));
}

}  // namespace lumetta
