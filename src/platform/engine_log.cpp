/*
 * Formats each message once and sends it to stderr, the attached file and a bounded list of recent
 * lines. info and error both go through write, which holds the mutex while it touches these
 * outputs and asks make_room_for before a line goes to the file. m_file_bytes tracks the file's
 * size from attach_file on, so the limit is checked without asking the file system.
 */
#include "platform/engine_log.h"

#include <chrono>
#include <ctime>

namespace lumetta {

namespace {
constexpr std::size_t recent_capacity = 256;

std::string time_stamp() {
    using namespace std::chrono;
    // One clock reading supplies both the seconds and the milliseconds, so the two parts agree.
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, ms);
    return buf;
}
}  // namespace

engine_log::~engine_log() {
    if (m_file) std::fclose(m_file);
}

bool engine_log::attach_file(const std::filesystem::path& file, std::size_t limit_bytes) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (!f) {
        // Must run before the lock is taken below: error ends in write, which locks the same
        // non-recursive mutex.
        error("cannot open log file " + file.string());
        return false;
    }
    // Existing content counts towards the limit, so the size is read at the end of the file.
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::lock_guard lock(m_mutex);
    if (m_file) std::fclose(m_file);
    m_file = f;
    m_file_path = file;
    m_file_bytes = size > 0 ? static_cast<std::size_t>(size) : 0;
    m_file_limit = limit_bytes;
    return true;
}

bool engine_log::make_room_for(std::size_t line_bytes) {
    // With a limit of 100 and 90 bytes in the file, a 10-byte line still fits and an 11-byte one
    // starts a new file.
    if (m_file_bytes + line_bytes <= m_file_limit) return true;
    if (line_bytes > m_file_limit) return false;  // a line that could never fit stays on stderr only
    std::fclose(m_file);
    m_file = nullptr;
    std::filesystem::path older = m_file_path;
    older += ".1";
    std::error_code ec;
    std::filesystem::rename(m_file_path, older, ec);
    // If the rename failed the file starts over in place: losing old lines beats growing without end.
    m_file = std::fopen(m_file_path.c_str(), "w");
    m_file_bytes = 0;
    if (!m_file && m_echo)
        std::fprintf(stderr, "error: the log file %s could not be started again\n", m_file_path.c_str());
    return m_file != nullptr;
}

void engine_log::info(std::string_view text) { write('I', text); }
void engine_log::error(std::string_view text) { write('E', text); }

void engine_log::write(char level, std::string_view text) {
    std::string line = time_stamp();
    line += level == 'E' ? " error: " : " ";
    line += text;
    std::lock_guard lock(m_mutex);
    if (m_echo) std::fprintf(stderr, "%s\n", line.c_str());
    // The 1 is for the newline. make_room_for may replace m_file, so it must be called before the
    // print reads it.
    if (m_file && make_room_for(line.size() + 1)) {
        std::fprintf(m_file, "%s\n", line.c_str());
        std::fflush(m_file);
        m_file_bytes += line.size() + 1;
    }
    if (m_recent.size() == recent_capacity) m_recent.erase(m_recent.begin());
    m_recent.push_back(std::move(line));
}

std::vector<std::string> engine_log::recent() const {
    std::lock_guard lock(m_mutex);
    return m_recent;
}

bool engine_log::contains(std::string_view fragment) const {
    std::lock_guard lock(m_mutex);
    for (const auto& line : m_recent)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

void engine_log::clear_recent() {
    std::lock_guard lock(m_mutex);
    m_recent.clear();
}

}  // namespace lumetta
