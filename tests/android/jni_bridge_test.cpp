// The JNI bridge's own contract against a real JVM: failures become error text and leave no Java
// exception pending, values cross intact, handles are tracked and released once.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "jvm_fixture.h"

namespace lumetta::testing {
namespace {

using jni_bridge_test = jvm_test;

// Each case is wrong in one detail only, so the error has to come from that lookup. The lambdas
// hold what they took in a scope, which releases it on return; the failed result carries no handle
// of its own.
TEST_F(jni_bridge_test, MissingClassesAndMembersAreErrorsNamingThemWithNothingPending) {
    struct miss {
        const char* what;
        std::function<bridge_result(jni_bridge&)> run;
        const char* expected;
    };
    const miss misses[] = {
        {"class", [](jni_bridge& b) { return b.find_class("android.media.NoSuchScanner"); },
         "android.media.NoSuchScanner"},
        {"static method",
         [](jni_bridge& b) {
             const bridge_result c = b.find_class("android.graphics.BitmapFactory");
             bridge_scope scope(b);
             scope.hold(c);
             // The method exists with two ints after the array; this signature has one. The two
             // arguments fit the wrong signature on purpose, so the lookup fails and not the
             // argument check.
             return b.call_static(c.handle(), "decodeByteArray", "([BI)Landroid/graphics/Bitmap;",
                                  {std::vector<std::uint8_t>{1}, std::int32_t{0}});
         },
         "NoSuchMethodError"},
        {"field type",
         [](jni_bridge& b) {
             const bridge_result c = b.find_class("org.lumetta.StudioActivity");
             bridge_scope scope(b);
             scope.hold(c);
             // The field is there, but JNI matches the declared type as well as the name, and it
             // is declared as Activity.
             return b.get_static_field(c.handle(), "currentActivity", "Landroid/content/Context;");
         },
         "NoSuchFieldError"},
        {"instance method",
         [](jni_bridge& b) {
             const bridge_result c = b.find_class("org.lumetta.StudioActivity");
             bridge_scope scope(b);
             scope.hold(c);
             const bridge_result a = b.get_static_field(c.handle(), "currentActivity", "Landroid/app/Activity;");
             scope.hold(a);
             // Only the return type is wrong here. JNI counts it as part of the signature, so the
             // method is not found.
             return b.call(a.handle(), "getContentResolver", "()Landroid/content/Context;", {});
         },
         "NoSuchMethodError"},
    };
    for (const miss& m : misses) {
        SCOPED_TRACE(m.what);
        const bridge_result r = m.run(bridge());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(m.expected), std::string::npos) << r.error;
        // A pending exception would make most later JNI calls on this thread invalid, including
        // those of the next case.
        EXPECT_FALSE(env()->ExceptionCheck());
        EXPECT_EQ(bridge().live_handles(), 0u);
    }
}

TEST_F(jni_bridge_test, ArgumentsThatDoNotFitTheSignatureAreRefusedBeforeTheCall) {
    const bridge_result factory = bridge().find_class("android.graphics.BitmapFactory");
    ASSERT_TRUE(factory.ok) << factory.error;
    bridge_scope scope(bridge());
    scope.hold(factory);
    const std::string sig = "([BII)Landroid/graphics/Bitmap;";
    struct bad {
        std::vector<bridge_value> args;
        const char* expected;
    };
    // Messages count arguments from 1 and leave out the receiver: in the second case the long
    // stands at offset, so it is "argument 2". A string or a handle in the array's place is
    // refused by its kind; handle 999 was never handed out, yet the message is about the expected
    // type.
    const bad cases[] = {
        {{std::vector<std::uint8_t>{1}, std::int32_t{0}}, "takes 3 arguments, 2 given"},
        {{std::vector<std::uint8_t>{1}, std::int64_t{0}, std::int32_t{1}}, "argument 2: expected int, got long 0"},
        {{std::string("png"), std::int32_t{0}, std::int32_t{1}}, "argument 1: expected byte[]"},
        {{bridge_handle{999}, std::int32_t{0}, std::int32_t{1}}, "argument 1: expected byte[]"},
    };
    for (const bad& b : cases) {
        const bridge_result r = bridge().call_static(factory.handle(), "decodeByteArray", sig, b.args);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(b.expected), std::string::npos) << r.error;
    }
    EXPECT_TRUE(calls().empty());
}

TEST_F(jni_bridge_test, HandlesAreCountedReleasedOnceAndDescribed) {
    engine_log& log = m_log;
    const bridge_result c = bridge().find_class("org.lumetta.StudioActivity");
    ASSERT_TRUE(c.ok) << c.error;
    const bridge_result a = bridge().get_static_field(c.handle(), "currentActivity", "Landroid/app/Activity;");
    ASSERT_TRUE(a.ok) << a.error;
    // The class and the field's object count separately; releasing one does not release the other.
    EXPECT_EQ(bridge().live_handles(), 2u);
    EXPECT_EQ(bridge().describe(a.handle()), "org.lumetta.StudioActivity.currentActivity");
    EXPECT_EQ(java_to_string(bridge().object_of(a.handle())), "activity");
    bridge().release(a.handle());
    bridge().release(c.handle());
    EXPECT_EQ(bridge().live_handles(), 0u);
    EXPECT_EQ(m_released, (std::vector<std::string>{"org.lumetta.StudioActivity.currentActivity",
                                                    "class org.lumetta.StudioActivity"}));
    // A repeated release must only be logged. The release list stays at two entries, so the handle
    // is not given back to the JVM twice.
    bridge().release(c.handle());
    EXPECT_TRUE(log.contains("release of unknown handle")) << "a second release is reported";
    EXPECT_EQ(m_released.size(), 2u);
}

TEST_F(jni_bridge_test, ANullStaticObjectFieldIsTheNullHandleAndCallingItFails) {
    set_current_activity_null();
    const bridge_result c = bridge().find_class("org.lumetta.StudioActivity");
    bridge_scope scope(bridge());
    scope.hold(c);
    const bridge_result a = bridge().get_static_field(c.handle(), "currentActivity", "Landroid/app/Activity;");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(a.handle().is_null());
    // The one live handle is the class; a null object takes up no handle and needs no release.
    EXPECT_EQ(bridge().live_handles(), 1u);
    // JNI itself does not promise to check for a null receiver, so the bridge has to turn this
    // into an error.
    const bridge_result r = bridge().call(a.handle(), "getContentResolver", "()Landroid/content/ContentResolver;", {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("NullPointerException"), std::string::npos) << r.error;
}

TEST_F(jni_bridge_test, AClassLoaderFindsTheAppsClasses) {
    JNIEnv* e = env();
    jclass loader_class = e->FindClass("java/lang/ClassLoader");
    jobject loader = e->CallStaticObjectMethod(
        loader_class, e->GetStaticMethodID(loader_class, "getSystemClassLoader", "()Ljava/lang/ClassLoader;"));
    ASSERT_FALSE(e->ExceptionCheck());
    std::string error;
    // A loader is passed because, on Android, FindClass on a natively created thread does not see
    // the app's own classes.
    auto with_loader = jni_bridge::create(test_java_vm(), m_log, loader, error);
    // The local reference is dropped before the first lookup, so the bridge must hold a reference
    // of its own; keeping only the one passed in would leave it with a dead loader.
    e->DeleteLocalRef(loader);
    e->DeleteLocalRef(loader_class);
    ASSERT_NE(with_loader, nullptr) << error;
    const bridge_result found = with_loader->find_class("android.provider.MediaStore$Images$Media");
    ASSERT_TRUE(found.ok) << found.error;
    EXPECT_EQ(with_loader->describe(found.handle()), "class android.provider.MediaStore$Images$Media");
    with_loader->release(found.handle());
    const bridge_result missing = with_loader->find_class("org.lumetta.Missing");
    EXPECT_FALSE(missing.ok);
    // This is the exception a class loader's loadClass throws, whereas FindClass raises
    // NoClassDefFoundError, so it also shows which way the lookup went.
    EXPECT_NE(missing.error.find("ClassNotFoundException"), std::string::npos) << missing.error;
    EXPECT_FALSE(e->ExceptionCheck());
}

TEST_F(jni_bridge_test, AThreadOfItsOwnIsAttachedAndDetached) {
    std::string error;
    bool ok = false;
    // The thread reports through ok and error, and the check waits until it has ended. If the
    // bridge cannot be created, the early return leaves ok false and error says why.
    std::thread worker([&] {
        JavaVM* vm = test_java_vm();
        JNIEnv* probe = nullptr;
        // GetEnv answers for the calling thread alone, so both probes have to run on the worker.
        // The first makes sure that it was not attached beforehand, without which the second would
        // prove little.
        const bool detached_before = vm->GetEnv(reinterpret_cast<void**>(&probe), JNI_VERSION_1_6) == JNI_EDETACHED;
        {
            auto b = jni_bridge::create(vm, m_log, nullptr, error);
            if (!b) return;
            const bridge_result c = b->find_class("android.graphics.BitmapFactory");
            ok = c.ok && detached_before;
            b->release(c.handle());
        }
        // The inner block has destroyed the bridge by now, and that must have detached the thread.
        // The earlier result is kept in the condition, so a failed lookup is not covered up.
        ok = ok && vm->GetEnv(reinterpret_cast<void**>(&probe), JNI_VERSION_1_6) == JNI_EDETACHED;
    });
    // Joining comes before ok and error are read, as neither is guarded by a lock.
    worker.join();
    EXPECT_TRUE(ok) << error;
}

}  // namespace
}  // namespace lumetta::testing
