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

    // Appends to `file` from now on (creating its folder); false and an error line when it can't.
    bool attach_file(const std::filesystem::path& file);
    void set_echo_to_stderr(bool on) { m_echo = on; }

    void info(std::string_view text);
    void error(std::string_view text);

    // The last lines written, newest last; tests read them to check what was reported.
    std::vector<std::string> recent() const;
    bool contains(std::string_view fragment) const;
    void clear_recent();

private:
    void write(char level, std::string_view text);

    mutable std::mutex m_mutex;  // ads continuations may log from worker threads
    std::FILE* m_file = nullptr;
    bool m_echo = true;
    std::vector<std::string> m_recent;
};

}  // namespace lumetta
