/*
 * Checks a key-value store on disk: what it returns, what survives a reopen, and what happens when
 * saving or opening goes wrong. Writes go into an open store and are readable from it at once, but
 * reach later opens only after save() succeeds. The fixture gives each test its own folder and a
 * log that the tests search for messages. Cases that need a sudden death, a file size limit or
 * lower privileges run in a forked child, which reports through its exit code, and the parent then
 * reopens the same file to see what was left.
 */
#include "platform/persistent_store.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/engine_log.h"

namespace lumetta {
namespace {

namespace fs = std::filesystem;

class persistent_store_test : public ::testing::Test {
protected:
    // The test name and process id keep parallel runs apart, and removing the folder first clears
    // leftovers of an earlier process with the same id. The folder is not created here, so open()
    // has to make it.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                ("lumetta_store_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        m_log.set_echo_to_stderr(false);
    }
    void TearDown() override {
        // The error_code overloads do not throw, which matters because a test may not have created
        // the folder. Full permissions come first, since entries cannot be removed from a folder
        // that is not writable.
        std::error_code ec;
        fs::permissions(m_dir, fs::perms::all, ec);
        fs::remove_all(m_dir, ec);
    }

    fs::path file() const { return m_dir / "data" / "store.db"; }
    std::unique_ptr<persistent_store> open_store() { return persistent_store::open(file(), m_log); }

    // Runs body in a child process and returns its exit code (-signal when it died of one).
    template <class F>
    static int in_child(F body) {
        // _exit ends the child without running destructors or flushing buffers copied from the
        // parent, so gtest's state and output are not handled twice.
        pid_t pid = ::fork();
        if (pid == 0) ::_exit(body());
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Exit codes are never negative, so the sign separates the two outcomes: a child killed by
        // signal 9 gives -9.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

    fs::path m_dir;
    engine_log m_log;
};

TEST_F(persistent_store_test, values_survive_a_reopen_and_keys_are_only_data) {
    // Keys and values that would break a store which pasted them into SQL or split them on "|".
    const std::pair<std::string, std::string> strings[] = {
        {"list", "scene10|scene1|"},
        {"'; DROP TABLE entries; --", "x"},
        {"quote\"s and 'apostrophes'", "it's \"fine\"; DELETE FROM entries;"},
        {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87 \xE9\x94\xAE", "v\xC3\xA4rde \xE5\x80\xA4"},
        {"", "empty key"},
        {"empty value", ""},
        {"?1", "%s %n"},
        {"temp_101", "ver|102|model|m1|" + std::string(20000, 'x') + "|"},
    };
    {
        // The block closes this store before the next one opens, so the values below have to come
        // from the file.
        auto store = open_store();
        ASSERT_TRUE(store) << "the folder is created";
        for (const auto& [k, v] : strings) store->set_string(k, v);
        store->set_int("policy", 1);
        store->set_int("min", std::numeric_limits<int>::min());
        store->set_int("max", std::numeric_limits<int>::max());
        ASSERT_TRUE(store->save());
    }
    auto store = open_store();
    ASSERT_TRUE(store);
    for (const auto& [k, v] : strings) {
        EXPECT_TRUE(store->has_key(k)) << k;
        // The fallback differs from every stored value, so a stored empty string can be told from
        // a missing key.
        EXPECT_EQ(store->get_string(k, "absent"), v) << k;
    }
    EXPECT_EQ(store->get_int("policy"), 1);
    EXPECT_EQ(store->get_int("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(store->get_int("max"), std::numeric_limits<int>::max());
    EXPECT_FALSE(store->has_key("never written"));
    EXPECT_EQ(store->get_string("never written", "fb"), "fb");
    EXPECT_EQ(store->get_int("never written", 7), 7);
}

TEST_F(persistent_store_test, each_key_keeps_its_kind) {
    auto store = open_store();
    ASSERT_TRUE(store);
    store->set_int("n", 5);
    store->set_string("s", "12");  // text that looks like a number stays text
    store->set_string("later int", "abc");
    // The later write decides the kind as well as the value: the key becomes an integer and its
    // old text is gone.
    store->set_int("later int", 3);
    // The first pass reads values just written, the second reads them back from disk, so both
    // paths must apply the same rules.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before save" : "after save and reopen");
        EXPECT_EQ(store->get_int("n", -1), 5);
        EXPECT_EQ(store->get_string("n", "fb"), "fb");
        EXPECT_EQ(store->get_string("s", "fb"), "12");
        // Reading a key as the wrong kind gives the fallback, with no conversion, although has_key
        // still reports it.
        EXPECT_EQ(store->get_int("s", -1), -1);
        EXPECT_EQ(store->get_int("later int", -1), 3);
        EXPECT_EQ(store->get_string("later int", "fb"), "fb");
        EXPECT_TRUE(store->has_key("n"));
        EXPECT_TRUE(store->has_key("s"));
        ASSERT_TRUE(store->save());
        // The old store is closed before the new one opens, because a plain assignment would open
        // the second while the first was still alive.
        store.reset();
        store = open_store();
        ASSERT_TRUE(store);
    }
}

TEST_F(persistent_store_test, writes_are_visible_at_once_and_durable_only_after_save) {
    {
        auto store = open_store();
        ASSERT_TRUE(store);
        store->set_string("kept", "old");
        store->set_string("doomed", "still here");
        ASSERT_TRUE(store->save());

        // One overwrite, one new key and one deletion: each kind of change has to show at once and
        // vanish without a save.
        store->set_string("kept", "new");
        store->set_string("added", "a");
        store->delete_key("doomed");
        EXPECT_EQ(store->get_string("kept"), "new");
        EXPECT_EQ(store->get_string("added"), "a");
        EXPECT_FALSE(store->has_key("doomed"));
        EXPECT_EQ(store->get_string("doomed", "gone"), "gone");
    }  // destroyed without save
    {
        auto store = open_store();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->get_string("kept"), "old");
        EXPECT_FALSE(store->has_key("added"));
        EXPECT_EQ(store->get_string("doomed"), "still here");
    }

    // A process that ends without saving leaves the saved values too.
    int code = in_child([&] {
        engine_log log;
        log.set_echo_to_stderr(false);
        auto store = persistent_store::open(file(), log);
        if (!store) return 2;
        store->set_string("kept", "from the child");
        store->set_int("child", 1);
        ::_exit(0);  // no destructor, no save
        return 0;
    });
    ASSERT_EQ(code, 0);
    auto store = open_store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get_string("kept"), "old");
    EXPECT_FALSE(store->has_key("child"));

    // Deleting and saving makes the deletion durable.
    store->delete_key("doomed");
    // Deleting an absent key must be harmless and must not make the following save fail.
    store->delete_key("never existed");
    ASSERT_TRUE(store->save());
    store = open_store();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->has_key("doomed"));
    EXPECT_EQ(store->get_string("kept"), "old");
}

// A writer that saves over and over is killed at random moments; every time, the store must open and
// hold one whole save: a record and the keys derived from it agree, and nothing goes backwards.
TEST_F(persistent_store_test, a_killed_writer_leaves_a_whole_save) {
    // The text depends on every byte of the record, so a record and a checksum from two different
    // saves would not match.
    auto checksum = [](const std::string& s) {
        std::uint64_t h = 14695981039346656037ull;
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        return std::to_string(h);
    };
    // The length changes with n, so successive saves write records of different sizes: n = 299
    // adds 299 x's, and n = 300 adds none.
    auto payload = [](int n) { return "record " + std::to_string(n) + " " + std::string(static_cast<std::size_t>(n % 300), 'x'); };

    std::random_device device;
    unsigned seed = device();
    // The trace prints the seed with a failure so that the same delays can be used again, though
    // the exact moment of the kill still depends on scheduling.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // From 0 to 25 milliseconds, so some kills may land before the store is open and others in the
    // middle of a run of saves.
    std::uniform_int_distribution<int> delay_us(0, 25000);

    int last = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            engine_log log;
            log.set_echo_to_stderr(false);
            auto store = persistent_store::open(file(), log);
            if (!store) ::_exit(2);
            // Each round continues from the number the last whole save left, so n grows across all
            // rounds. The loop has no end of its own; the child leaves by the kill or by an error
            // exit.
            for (int n = store->get_int("n") + 1;; ++n) {
                std::string record = payload(n);
                store->set_int("n", n);
                store->set_string("record", record);
                store->set_string("checksum", checksum(record));
                store->set_int("n again", n);
                // Setting the key for odd n and deleting it for even n makes deletions part of the
                // save that must stay whole.
                if (n % 2)
                    store->set_string("odd", "yes");
                else
                    store->delete_key("odd");
                if (!store->save()) ::_exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The writer should be ended by the signal. Had it exited by itself, code 2 would mean
        // that the store did not open and 3 that a save failed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed by itself, exit " << WEXITSTATUS(status);

        auto store = open_store();
        ASSERT_TRUE(store);
        int n = store->get_int("n");
        // last is what the previous round read back, so a smaller number would mean that a
        // finished save had disappeared.
        ASSERT_GE(n, last) << "a committed save was lost";
        // Zero means that no save has completed yet, and then none of the other keys may be there
        // either.
        if (n == 0) {
            EXPECT_FALSE(store->has_key("record"));
            continue;
        }
        std::string record = store->get_string("record");
        ASSERT_EQ(record, payload(n));
        ASSERT_EQ(store->get_string("checksum"), checksum(record));
        ASSERT_EQ(store->get_int("n again"), n);
        // With n = 7 the key must exist, with n = 8 it must not.
        ASSERT_EQ(store->has_key("odd"), n % 2 == 1);
        last = n;
    }
    // Without this check the test would pass even if every writer died before its first save.
    EXPECT_GT(last, 0) << "the writer never completed a save";
}

// A full disk: the save fails and says so, the writes stay in memory, and a later save succeeds.
TEST_F(persistent_store_test, a_failed_save_reports_and_keeps_the_writes) {
    {
        auto store = open_store();
        ASSERT_TRUE(store);
        store->set_string("small", "saved");
        ASSERT_TRUE(store->save());
    }
    // One MiB, 16 times the limit set below, so this value cannot fit in the file while the limit
    // holds.
    const std::string big(1 << 20, 'b');
    // The file size limit and the ignored signal apply to a whole process, so they are set in a
    // child and end with it. The signal has to be ignored because its default action would kill
    // the child before the write could return an error.
    int code = in_child([&] {
        engine_log log;
        log.set_echo_to_stderr(false);
        auto store = persistent_store::open(file(), log);
        if (!store) return 2;
        // Files may not grow past 64 KiB: writes fail with EFBIG as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        rlimit small = limit;
        // Only the soft limit is lowered. The hard limit stays, which lets the process raise the
        // soft one again for the retry.
        small.rlim_cur = 64 * 1024;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 77;
        store->set_string("big", big);
        store->set_string("small", "changed");
        if (store->save()) return 3;
        if (!log.contains("persistent store") || !log.contains(file().string())) return 4;
        if (store->get_string("big") != big || store->get_string("small") != "changed") return 5;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Nothing is set again before this call, so it succeeds as intended only if the failed
        // save kept its pending writes.
        if (!store->save()) return 6;
        return 0;
    });
    if (code == 77) GTEST_SKIP() << "cannot limit the file size here";
    ASSERT_EQ(code, 0) << "1 ok, 3 save did not fail, 4 not logged, 5 writes lost, 6 retry failed";
    auto store = open_store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get_string("big"), big);
    EXPECT_EQ(store->get_string("small"), "changed");
}

// A store that can't be written is read into memory and never touched: values load, saves last
// until the program ends, and no read-only -wal or -shm is left behind to break later saves. A
// read-only -shm left by an older build is detected too, and once its permission is repaired the
// next open is durable again.
TEST_F(persistent_store_test, an_unwritable_store_is_read_into_memory_and_left_alone) {
    {
        auto store = open_store();
        ASSERT_TRUE(store);
        store->set_string("k", "old");
        ASSERT_TRUE(store->save());
    }
    // The child may run as another user, so both folders are opened to everyone; then only the
    // permission under test can stop it from writing.
    fs::permissions(m_dir, fs::perms::all);
    fs::permissions(file().parent_path(), fs::perms::all);
    fs::path shm = file();
    // += appends to the name and gives store.db-shm, whereas /= would make a path below the file.
    shm += "-shm";
    auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    auto entries_now = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(file().parent_path())) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to make two listings
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    };
    struct tcase {
        const char* name;
        bool file_read_only;
        bool stale_shm;
        const char* expected_in_log;
    } cases[] = {
        {"the file is read-only", true, false, "store.db is read-only"},
        {"a read-only -shm is left", false, true, "-shm is read-only"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // The temporary stream closes at the end of this statement, so the content is written
        // before the file becomes read-only.
        if (t.stale_shm) std::ofstream(shm) << std::string(32768, '\0');
        fs::permissions(t.stale_shm ? shm : file(), read_only);
        const auto before = entries_now();
        const auto written = fs::last_write_time(file());
        int code = in_child([&] {
            // Root may write anything; drop to an unprivileged user so the permission counts.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 77;
            // The child logs to an object of its own and checks it here, because changes to its
            // memory do not reach the parent.
            engine_log log;
            log.set_echo_to_stderr(false);
            auto store = persistent_store::open(file(), log);
            if (!store) return 2;
            if (store->kind() != persistent_store::mode::read_only_copy) return 3;
            if (store->get_string("k") != "old") return 4;
            store->set_string("k", "new");
            // In this mode save() still returns true and the new value stays readable, but only in
            // memory; the unchanged file time below confirms that.
            if (!store->save() || store->get_string("k") != "new") return 5;
            if (!log.contains(t.expected_in_log) || !log.contains("left alone")) return 6;
            return 0;
        });
        if (code == 77) GTEST_SKIP() << "cannot drop privileges";
        ASSERT_EQ(code, 0) << "2 open failed, 3 not a copy, 4 old value unreadable, 5 save lost, 6 not logged";
        EXPECT_EQ(entries_now(), before) << "no file created or removed beside the store";
        EXPECT_EQ(fs::last_write_time(file()), written);
        // The permission repaired: the next open saves for good.
        fs::permissions(t.stale_shm ? shm : file(), fs::perms::all);
        code = in_child([&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 77;
            engine_log log;
            log.set_echo_to_stderr(false);
            auto store = persistent_store::open(file(), log);
            if (!store || store->kind() != persistent_store::mode::durable) return 2;
            store->set_string("k", t.name);
            return store->save() ? 0 : 3;
        });
        ASSERT_EQ(code, 0) << "2 not durable, 3 save failed";
        auto store = open_store();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->get_string("k"), t.name);
        // Puts back the value that the next case expects to read first.
        store->set_string("k", "old");
        ASSERT_TRUE(store->save());
    }
}

TEST_F(persistent_store_test, open_fails_with_a_logged_error) {
    fs::create_directories(m_dir);
    {
        // A regular file stands where the store's folder would have to be, so the folder cannot be
        // created.
        std::ofstream(m_dir / "plain_file") << "x";
        EXPECT_EQ(persistent_store::open(m_dir / "plain_file" / "store.db", m_log), nullptr);
        EXPECT_TRUE(m_log.contains("plain_file")) << "the error names the path";
    }
    {
        // Drops the messages of the case before, so that the check below can be met only by this
        // open.
        m_log.clear_recent();
        std::ofstream(m_dir / "garbage.db") << std::string(8192, 'g');
        EXPECT_EQ(persistent_store::open(m_dir / "garbage.db", m_log), nullptr);
        EXPECT_TRUE(m_log.contains("garbage.db"));
    }
    {
        m_log.clear_recent();
        EXPECT_EQ(persistent_store::open(m_dir, m_log), nullptr) << "a folder is no store";
        EXPECT_FALSE(m_log.recent().empty());
    }
}

}  // namespace
}  // namespace lumetta
