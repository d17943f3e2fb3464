// Whole-file writes: the old file or the whole new one, never a mixture, and no leftovers.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;


class atomic_write : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("lumetta_files_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write_plain(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    fs::path folder;
};

TEST_F(atomic_write, replaces_the_file_and_leaves_nothing_else) {
    const fs::path target = folder / "photo.png";
    write_plain(target, "old contents that are longer than the new ones");
    std::string error = "stale";
    ASSERT_TRUE(write_file_atomically(target, {'n', 'e', 'w'}, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(), std::vector<std::string>{"photo.png"});

    ASSERT_TRUE(write_file_atomically(folder / "empty.bin", {}, error)) << error;
    EXPECT_EQ(fs::file_size(folder / "empty.bin"), 0u);
}

TEST_F(atomic_write, missing_folder_or_folder_in_the_way_fails_with_reason_and_no_leftovers) {
    std::string error;
    EXPECT_FALSE(write_file_atomically(folder / "no_such_folder" / "a.png", {1, 2, 3}, error));
    EXPECT_NE(error.find("no_such_folder"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;

    // The rename is the step that fails here, after the temporary file was complete.
    fs::create_directory(folder / "taken.png");
    error.clear();
    EXPECT_FALSE(write_file_atomically(folder / "taken.png", {1, 2, 3}, error));
    EXPECT_NE(error.find("taken.png"), std::string::npos) << error;
    EXPECT_EQ(entries(), std::vector<std::string>{"taken.png"});
    EXPECT_TRUE(fs::is_directory(folder / "taken.png"));

    // A regular file where the folder should be; this holds even when the tests run as root.
    write_plain(folder / "plain", "x");
    error.clear();
    EXPECT_FALSE(write_file_atomically(folder / "plain" / "a.png", {1}, error));
    EXPECT_FALSE(error.empty());
}

// A file size limit makes write() fail part-way just as a full disk does.
TEST_F(atomic_write, short_write_keeps_the_old_file_and_removes_the_temporary) {
    const fs::path target = folder / "photo.png";
    write_plain(target, "old");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    std::string error;
    bool ok = write_file_atomically(target, std::vector<std::uint8_t>(100000, 7), error);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("photo.png"), std::string::npos) << error;
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"photo.png"});
}

}  // namespace
}  // namespace lumetta
