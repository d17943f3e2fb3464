// One Java VM for the whole test process (JNI allows one), with the stand-in Android classes on its
// class path and JNI checking on, and a fixture that gives each test a fresh JNI bridge and an empty
// call log. The stand-ins record every call as a line (org.lumetta.testing.CallLog).
#pragma once

#include <jni.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/android_jni/jni_bridge.h"
#include "platform/engine_log.h"

namespace lumetta::testing {

// Created on first use; null (and the reason printed) when the VM cannot start.
JavaVM* test_java_vm();

class jvm_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An empty call log and release list, for the next case of a table.
    void fresh_case();

    // ---- the stand-ins' side, read with plain JNI so the bridge is not checking itself ----
    std::vector<std::string> calls() const;
    void fail_on(const std::string& method) const;
    void answer_null_from(const std::string& method) const;
    std::vector<std::uint8_t> last_bytes() const;
    void set_current_activity_null() const;
    std::string java_to_string(jobject o) const;

    JNIEnv* env() const { return m_bridge->env(); }
    jni_bridge& bridge() { return *m_bridge; }

    engine_log m_log;
    std::unique_ptr<jni_bridge> m_bridge;
    std::vector<std::string> m_released;  // descriptions, in release order

private:
    jclass call_log() const;
    jobject m_saved_activity = nullptr;  // restored after each test
};

}  // namespace lumetta::testing
