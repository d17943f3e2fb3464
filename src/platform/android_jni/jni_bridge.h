// The Android bridge over JNI. Handles are global references, so they stay valid across native
// frames until released; each call runs in its own local frame, so the temporary Java strings and
// arrays it makes are gone when it returns. A Java exception becomes the call's error text
// ("java.lang.IllegalStateException: ...") and is cleared, never left pending.
//
// One bridge serves the thread that created it (JNI environments are per thread). On a phone,
// threads the app attaches itself see only the system classes through FindClass, so the app's
// class loader can be given to find the app's own classes (the player activity).
#pragma once

#include <jni.h>

#include <map>
#include <memory>
#include <string>

#include "platform/android/android_bridge.h"

namespace lumetta {

class engine_log;

class jni_bridge final : public android_bridge {
public:
    // Attaches the calling thread to `vm` when it is not yet (and detaches it again when the
    // bridge goes). class_loader: a java.lang.ClassLoader to find classes with, or null for FindClass.
    // Null with the reason in `error` when the thread cannot get a JNI environment.
    static std::unique_ptr<jni_bridge> create(JavaVM* vm, engine_log& log, jobject class_loader, std::string& error);
    ~jni_bridge() override;
    jni_bridge(const jni_bridge&) = delete;
    jni_bridge& operator=(const jni_bridge&) = delete;

    bridge_result find_class(const std::string& name) override;
    bridge_result get_static_field(bridge_handle cls, const std::string& name, const std::string& type_signature) override;
    bridge_result call_static(bridge_handle cls, const std::string& name, const std::string& signature,
                              const std::vector<bridge_value>& args) override;
    bridge_result call(bridge_handle object, const std::string& name, const std::string& signature,
                       const std::vector<bridge_value>& args) override;
    void release(bridge_handle h) override;
    std::size_t live_handles() const override { return m_refs.size(); }
    std::string describe(bridge_handle h) const override;

    JNIEnv* env() const { return m_env; }
    // The Java object behind a handle (null for the null handle or an unknown one), for callers
    // that must pass it to their own JNI code.
    jobject object_of(bridge_handle h) const;

private:
    jni_bridge(JavaVM* vm, JNIEnv* env, bool attached, engine_log& log);
    struct ref {
        jobject global;
        bool is_class;
        std::string description;
    };
    bridge_handle keep(jobject local, bool is_class, std::string description);
    // Takes and clears a pending exception, as "class: message"; empty when none is pending.
    std::string take_exception();
    bridge_result invoke(jobject target, jclass cls, bool is_static, const std::string& owner,
                         const std::string& name, const std::string& signature, const std::vector<bridge_value>& args);

    JavaVM* m_vm;
    JNIEnv* m_env;
    bool m_attached;
    engine_log& m_log;
    jobject m_loader = nullptr;  // global reference
    jmethodID m_load_class = nullptr;
    std::map<std::uint64_t, ref> m_refs;
    std::uint64_t m_next_id = 1;
};

}  // namespace lumetta
