// The log file stays bounded however long the studio runs: two files at most, each within its limit.
#include "platform/engine_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/studio_fixture.h"

namespace lumetta {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(engine_log_file, rotates_into_one_older_file_and_keeps_both_within_the_limit) {
    testing::temp_folder folder;
    const fs::path file = folder.path() / "logs" / "lumetta.log";
    const fs::path older = folder.path() / "logs" / "lumetta.log.1";
    constexpr std::size_t limit = 2000;
    {
        engine_log log;
        log.set_echo_to_stderr(false);
        ASSERT_TRUE(log.attach_file(file, limit));
        for (int i = 0; i < 500; ++i) log.info("frame " + std::to_string(i) + " of a long run");
        log.error("the last line");
    }
    ASSERT_TRUE(fs::exists(file));
    ASSERT_TRUE(fs::exists(older));
    EXPECT_LE(fs::file_size(file), limit);
    EXPECT_LE(fs::file_size(older), limit);
    EXPECT_GT(fs::file_size(older), limit / 2) << "the older file was full when it was set aside";
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(file.parent_path())) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
    const std::string now = read_all(file), before = read_all(older);
    EXPECT_NE(now.find("error: the last line"), std::string::npos);
    // No line is split or lost at the seam: the older file ends where the current one begins.
    const auto last_before = before.rfind("frame ");
    const int n_before = std::stoi(before.substr(last_before + 6));
    EXPECT_NE(now.find("frame " + std::to_string(n_before + 1) + " of"), std::string::npos);
    EXPECT_EQ(before.back(), '\n');

    // A restart keeps appending to the current file and still honours the limit.
    {
        engine_log log;
        log.set_echo_to_stderr(false);
        ASSERT_TRUE(log.attach_file(file, limit));
        for (int i = 0; i < 100; ++i) log.info("after the restart " + std::to_string(i));
    }
    EXPECT_LE(fs::file_size(file), limit);
    EXPECT_LE(fs::file_size(older), limit);
    EXPECT_NE(read_all(file).find("after the restart 99"), std::string::npos);
}

}  // namespace
}  // namespace lumetta
