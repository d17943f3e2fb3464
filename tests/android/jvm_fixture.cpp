/*
 * Starts one checked Java VM for the process and gives each test a bridge to it, with helpers that
 * read and steer the Java-side call log. SetUp builds the bridge first, because env() and so the
 * other helpers go through it, then clears the log and keeps the current activity for TearDown to
 * put back. The helpers make plain JNI calls and pass their outcome to expect_no_exception, which
 * turns a pending Java exception into a test failure. Java strings come back as standard UTF-8
 * through java_to_string.
 */
#include "jvm_fixture.h"

#include <cstdio>
#include <mutex>

namespace lumetta::testing {

namespace {

// The fixture's own JNI calls: a pending exception here is a broken stand-in, so the test fails.
void expect_no_exception(JNIEnv* e, const char* what) {
    if (!e->ExceptionCheck()) return;
    e->ExceptionDescribe();
    e->ExceptionClear();
    // Non-fatal: the caller carries on after the failure is recorded, with the exception already
    // cleared so that further JNI calls are allowed.
    ADD_FAILURE() << "Java exception in the test fixture's " << what;
}

}  // namespace

JavaVM* test_java_vm() {
    static JavaVM* vm = nullptr;
    static std::once_flag once;
    // A failed start is remembered too: the lambda returns normally, so later calls get null
    // without a second attempt.
    std::call_once(once, [] {
        std::string class_path = std::string("-Djava.class.path=") + LUMETTA_ANDROID_JAVA_CLASSES;
        JavaVMOption options[2];
        options[0].optionString = class_path.data();
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        // An option the VM does not recognise makes creation fail instead of being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            std::fprintf(stderr, "JNI_CreateJavaVM failed\n");
            vm = nullptr;
        }
    });
    return vm;
}

void jvm_test::SetUp() {
    JavaVM* vm = test_java_vm();
    ASSERT_NE(vm, nullptr);
    m_log.set_echo_to_stderr(false);
    std::string error;
    m_bridge = jni_bridge::create(vm, m_log, nullptr, error);
    ASSERT_NE(m_bridge, nullptr) << error;
    m_bridge->set_release_observer([this](const std::string& d) { m_released.push_back(d); });
    fresh_case();
    JNIEnv* e = env();
    jclass activity = e->FindClass("org/lumetta/StudioActivity");
    expect_no_exception(e, "FindClass");
    ASSERT_NE(activity, nullptr);
    jfieldID field = e->GetStaticFieldID(activity, "currentActivity", "Landroid/app/Activity;");
    jobject current = e->GetStaticObjectField(activity, field);
    expect_no_exception(e, "currentActivity");
    // A global reference, since the local one is deleted below and the object must last until
    // TearDown. A null activity stays null and is restored as null.
    m_saved_activity = e->NewGlobalRef(current);
    e->DeleteLocalRef(current);
    e->DeleteLocalRef(activity);
}

void jvm_test::TearDown() {
    // Without a bridge SetUp stopped early, and env() would dereference null.
    if (!m_bridge) return;
    JNIEnv* e = env();
    EXPECT_FALSE(e->ExceptionCheck()) << "the bridge left a Java exception pending";
    // Cleared before the lookups below, which JNI does not allow while an exception is pending.
    e->ExceptionClear();
    jclass activity = e->FindClass("org/lumetta/StudioActivity");
    e->SetStaticObjectField(activity, e->GetStaticFieldID(activity, "currentActivity", "Landroid/app/Activity;"),
                            m_saved_activity);
    expect_no_exception(e, "restore currentActivity");
    e->DeleteLocalRef(activity);
    e->DeleteGlobalRef(m_saved_activity);
    // Reset last, as env() needs it above, and before the members go: m_released is destroyed
    // ahead of m_bridge, and the release observer writes to it.
    m_bridge.reset();
}

void jvm_test::fresh_case() {
    JNIEnv* e = env();
    e->CallStaticVoidMethod(call_log(), e->GetStaticMethodID(call_log(), "reset", "()V"));
    expect_no_exception(e, "CallLog.reset");
    m_released.clear();
}

jclass jvm_test::call_log() const {
    static jclass cls = nullptr;
    if (!cls) {
        jclass local = env()->FindClass("org/lumetta/testing/CallLog");
        // Held for the rest of the process, which suits a cache shared by all tests because the VM
        // is never replaced.
        cls = static_cast<jclass>(env()->NewGlobalRef(local));
        env()->DeleteLocalRef(local);
    }
    return cls;
}

std::string jvm_test::java_to_string(jobject o) const {
    JNIEnv* e = env();
    // Looked up on Object but dispatched virtually, so an object's own toString override runs.
    jclass object_class = e->FindClass("java/lang/Object");
    auto s = static_cast<jstring>(
        e->CallObjectMethod(o, e->GetMethodID(object_class, "toString", "()Ljava/lang/String;")));
    expect_no_exception(e, "toString");
    // Through UTF-16: GetStringUTFChars gives "modified UTF-8", which is not UTF-8 beyond the BMP.
    std::u16string u16(static_cast<std::size_t>(e->GetStringLength(s)), u'\0');
    e->GetStringRegion(s, 0, static_cast<jsize>(u16.size()), reinterpret_cast<jchar*>(u16.data()));
    std::string out;
    for (std::size_t i = 0; i < u16.size(); ++i) {
        std::uint32_t cp = u16[i];
        // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 + 0xF400
        // + 0x200 = 0x1F600, written below as F0 9F 98 80.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < u16.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (u16[++i] - 0xDC00);
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            // For example, U+00E9 becomes C3 A9.
            out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
        }
    }
    e->DeleteLocalRef(s);
    e->DeleteLocalRef(object_class);
    return out;
}

std::vector<std::string> jvm_test::calls() const {
    JNIEnv* e = env();
    auto lines = static_cast<jobjectArray>(e->CallStaticObjectMethod(
        call_log(), e->GetStaticMethodID(call_log(), "lines", "()[Ljava/lang/String;")));
    expect_no_exception(e, "CallLog.lines");
    std::vector<std::string> out;
    for (jsize i = 0; i < e->GetArrayLength(lines); ++i) {
        jobject line = e->GetObjectArrayElement(lines, i);
        expect_no_exception(e, "GetObjectArrayElement");
        out.push_back(java_to_string(line));
        // Freed on each pass so that a long log does not pile up local references.
        e->DeleteLocalRef(line);
    }
    e->DeleteLocalRef(lines);
    return out;
}

void jvm_test::fail_on(const std::string& method) const {
    JNIEnv* e = env();
    jstring m = e->NewStringUTF(method.c_str());
    e->CallStaticVoidMethod(call_log(), e->GetStaticMethodID(call_log(), "failOn", "(Ljava/lang/String;)V"), m);
    expect_no_exception(e, "CallLog.failOn");
    e->DeleteLocalRef(m);
}

void jvm_test::answer_null_from(const std::string& method) const {
    JNIEnv* e = env();
    jstring m = e->NewStringUTF(method.c_str());
    e->CallStaticVoidMethod(call_log(), e->GetStaticMethodID(call_log(), "answerNullFrom", "(Ljava/lang/String;)V"), m);
    expect_no_exception(e, "CallLog.answerNullFrom");
    e->DeleteLocalRef(m);
}

std::vector<std::uint8_t> jvm_test::last_bytes() const {
    JNIEnv* e = env();
    auto bytes = static_cast<jbyteArray>(
        e->CallStaticObjectMethod(call_log(), e->GetStaticMethodID(call_log(), "lastBytes", "()[B")));
    expect_no_exception(e, "CallLog.lastBytes");
    std::vector<std::uint8_t> out;
    // A null array and an empty one both come back as an empty vector.
    if (!bytes) return out;
    out.resize(static_cast<std::size_t>(e->GetArrayLength(bytes)));
    e->GetByteArrayRegion(bytes, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
    e->DeleteLocalRef(bytes);
    return out;
}

// Lasts only for the current test, as TearDown writes the saved activity back.
void jvm_test::set_current_activity_null() const {
    JNIEnv* e = env();
    jclass activity = e->FindClass("org/lumetta/StudioActivity");
    e->SetStaticObjectField(activity, e->GetStaticFieldID(activity, "currentActivity", "Landroid/app/Activity;"), nullptr);
    expect_no_exception(e, "set currentActivity");
    e->DeleteLocalRef(activity);
}

}  // namespace lumetta::testing
