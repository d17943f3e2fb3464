// The engine log: time-stamped info and error lines to stderr and, once a file is attached, to the
// log file in the data folder. Passed by reference to whoever needs it; there is no global logger.
#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

class engine_log {
public:
    engine_log() = default;
    ~engine_log();
    engine_log(const engine_log&) = delete;
    engine_log& operator=(const engine_log&) = delete;

    // A log file never grows past this; the previous file is kept beside it as "<name>.1".
    static constexpr std::size_t default_file_limit_bytes = 1 << 20;

    // Appends to `file` from now on (creating its folder); false and an error line when it can't.
    // When the next line would take the file past limit_bytes, the file becomes "<file>.1"
    // (replacing the older one) and a new file starts: two files at most, each within the limit.
    bool attach_file(const std::filesystem::path& file, std::size_t limit_bytes = default_file_limit_bytes);
    void set_echo_to_stderr(bool on) { m_echo = on; }

    void info(std::string_view text);
    void error(std::string_view text);

    // The last lines written, newest last; tests read them to check what was reported.
    std::vector<std::string> recent() const;
    bool contains(std::string_view fragment) const;
    void clear_recent();

private:
    void write(char level, std::string_view text);
    // Called with the lock held; false leaves the line out of the file (stderr still has it).
    bool make_room_for(std::size_t line_bytes);

    mutable std::mutex m_mutex;  // ads continuations may log from worker threads
    std::FILE* m_file = nullptr;
    std::filesystem::path m_file_path;
    std::size_t m_file_bytes = 0;
    std::size_t m_file_limit = default_file_limit_bytes;
    bool m_echo = true;
    std::vector<std::string> m_recent;
};

}  // namespace lumetta
