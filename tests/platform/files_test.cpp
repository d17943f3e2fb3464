// Whole-file writes: the old file or the whole new one, never a mixture, and no leftovers.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;


// Every test here calls write_file_atomically inside a scratch folder that SetUp creates empty and
// TearDown deletes. A call is judged by its return value and error text, by the bytes read back
// from the target, and by the sorted listing of the folder, where a forgotten temporary file would
// show up as an extra name. The last test also changes process-wide state, a resource limit and a
// signal handler, and has to put both back.
class atomic_write : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep the folders apart when several test processes run
        // at once.
        folder = fs::temp_directory_path() /
                 ("lumetta_files_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run skips TearDown, and a later process can get the same id, so leftovers are
        // cleared first; a missing folder is not an error here.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list. Links and folders are listed by name and not entered.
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
    // The old text is the longer one, so overwriting in place without truncating would leave a
    // tail behind "new" and fail the comparison.
    write_plain(target, "old contents that are longer than the new ones");
    std::string error = "stale";
    ASSERT_TRUE(write_file_atomically(target, {'n', 'e', 'w'}, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(), std::vector<std::string>{"photo.png"});

    // Empty content is valid: the file must exist with size 0, and file_size throws if it does
    // not.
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
    // Without this, the text from the previous failure would satisfy the check for a non-empty
    // message.
    error.clear();
    EXPECT_FALSE(write_file_atomically(folder / "plain" / "a.png", {1}, error));
    EXPECT_FALSE(error.empty());
}

// Only regular files are written: what else stands at the path is refused and left as it was.
TEST_F(atomic_write, refuses_fifos_sockets_and_links_to_them_and_writes_through_a_link_to_a_file) {
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = (folder / "sock").string();
    // sun_path is a small fixed array and the folder name holds the long test name; the strict
    // comparison keeps room for strcpy's terminating zero.
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    fs::create_symlink(folder / "fifo", folder / "to_fifo");
    fs::create_symlink(folder / "nowhere", folder / "dangling");
    fs::create_directory(folder / "dir");
    fs::create_symlink(folder / "dir", folder / "to_dir");
    struct {
        const char* name;
        const char* expected;
    } refused[] = {
        {"fifo", "it is a FIFO"},
        {"sock", "it is a socket"},
        {"to_fifo", "symbolic link to a FIFO"},
        {"dangling", "points at nothing"},
        {"to_dir", "symbolic link to a folder"},
    };
    for (const auto& r : refused) {
        std::string error;
        EXPECT_FALSE(write_file_atomically(folder / r.name, {1, 2, 3}, error)) << r.name;
        EXPECT_NE(error.find(r.expected), std::string::npos) << r.name << ": " << error;
    }
    ::close(sock);
    struct stat st{};
    ASSERT_EQ(::lstat((folder / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat((folder / "sock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"dangling", "dir", "fifo", "sock", "to_dir", "to_fifo"}));

    // A link (through another link) to a regular file: the file gets the bytes, the links stay.
    fs::create_directory(folder / "real");
    write_plain(folder / "real" / "photo.png", "old");
    fs::create_symlink(folder / "real" / "photo.png", folder / "link1");
    // A relative link target is resolved from the link's own folder, so link2 leads to link1 and
    // on to real/photo.png.
    fs::create_symlink("link1", folder / "link2");
    std::string error;
    ASSERT_TRUE(write_file_atomically(folder / "link2", {'n', 'e', 'w'}, error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder / "link2"));
    EXPECT_TRUE(fs::is_symlink(folder / "link1"));
    EXPECT_EQ(read(folder / "real" / "photo.png"), "new");
    // A temporary file could be made beside the real file rather than beside the link, so this
    // folder is checked as well.
    std::vector<std::string> in_real;
    for (const auto& e : fs::directory_iterator(folder / "real")) in_real.push_back(e.path().filename().string());
    EXPECT_EQ(in_real, std::vector<std::string>{"photo.png"});
}

// A file size limit makes write() fail part-way just as a full disk does.
TEST_F(atomic_write, short_write_keeps_the_old_file_and_removes_the_temporary) {
    const fs::path target = folder / "photo.png";
    write_plain(target, "old");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the limit raises SIGXFSZ, which by default ends the process; ignored, it lets
    // write() fail with EFBIG.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, so the process may raise it again afterwards. Of the 100000
    // bytes, the first 4096 fit.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    std::string error;
    // The result is only stored here; it is checked after the limit and handler are restored, so a
    // failed check cannot leave them changed.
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
