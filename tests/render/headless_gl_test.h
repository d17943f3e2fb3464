// The base of every test that draws: a headless GL context (EGL on Mesa's surfaceless platform)
// made current for the test, and the log it reports to. A derived SetUp starts with
// `ASSERT_NO_FATAL_FAILURE(headless_gl_test::SetUp());` so that, where no context can be made, it
// stops there with the reason instead of calling GL without one. The context is a member of the
// base, so it outlives everything a derived fixture holds (its GL objects are gone first).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine_log.h"
#include "platform/render/gl_context.h"

namespace lumetta::testing {

class headless_gl_test : public ::testing::Test {
protected:
    void SetUp() override {
        log.set_echo_to_stderr(false);
        std::string error;
        context = gl_context::create_headless(log, error);
        ASSERT_TRUE(context) << error;
    }

    engine_log log;
    std::unique_ptr<gl_context> context;
};

}  // namespace lumetta::testing
