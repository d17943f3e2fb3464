#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace lumetta {

namespace {

std::string errno_text(int err) { return std::strerror(err); }

const char* kind_of(mode_t mode) {
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

// Where the bytes go: `path` itself, or the regular file its symbolic links end at. Empty with an
// error when what is there must not be replaced.
std::filesystem::path write_target(const std::filesystem::path& path, std::string& error) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return path;  // nothing there yet (or its folder is missing)
    if (S_ISREG(st.st_mode)) return path;
    if (!S_ISLNK(st.st_mode)) {
        error = "cannot write " + path.string() + ": it is " + kind_of(st.st_mode) + ", not a regular file; left alone";
        return {};
    }
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec || ::stat(target.c_str(), &st) != 0) {
        error = "cannot write " + path.string() + ": it is a symbolic link that points at nothing; left alone";
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot write " + path.string() + ": it is a symbolic link to " + kind_of(st.st_mode) + "; left alone";
        return {};
    }
    return target;
}

}  // namespace

bool write_file_atomically(const std::filesystem::path& requested, const std::vector<std::uint8_t>& bytes,
                           std::string& error) {
    error.clear();
    if (!requested.has_filename()) {
        error = "cannot write '" + requested.string() + "': no file name";
        return false;
    }
    const std::filesystem::path path = write_target(requested, error);
    if (path.empty()) return false;
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    // A hidden name in the same folder: rename is only atomic within one file system, and folder
    // listings (the photo gallery) skip dot files should we die before cleaning up.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp;
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter.fetch_add(1)));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        err = errno;
        if (fd < 0 && err != EEXIST) break;
    }
    if (fd < 0) {
        error = "cannot create a temporary file in " + folder.string() + " for " + path.filename().string() +
                ": " + errno_text(err);
        return false;
    }

    auto fail = [&](const std::string& what, int why, bool still_open) {
        if (still_open) ::close(fd);
        ::unlink(temp.c_str());
        error = what + " " + path.string() + ": " + errno_text(why);
        return false;
    };

    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left < (1u << 30) ? left : (1u << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write", n < 0 ? errno : ENOSPC, true);
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // Without the fsync a crash soon after the rename can leave an empty file under the final name.
    if (::fsync(fd) != 0) return fail("cannot flush", errno, true);
    if (::close(fd) != 0) return fail("cannot finish writing", errno, false);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace", errno, false);

    // Make the rename itself durable; failing here loses nothing already visible, so it is not an error.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace lumetta
