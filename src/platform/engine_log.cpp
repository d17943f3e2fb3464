#include "platform/engine_log.h"

#include <chrono>
#include <ctime>

namespace lumetta {

namespace {
constexpr std::size_t recent_capacity = 256;

std::string time_stamp() {
    using namespace std::chrono;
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

bool engine_log::attach_file(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (!f) {
        error("cannot open log file " + file.string());
        return false;
    }
    std::lock_guard lock(m_mutex);
    if (m_file) std::fclose(m_file);
    m_file = f;
    return true;
}

void engine_log::info(std::string_view text) { write('I', text); }
void engine_log::error(std::string_view text) { write('E', text); }

void engine_log::write(char level, std::string_view text) {
    std::string line = time_stamp();
    line += level == 'E' ? " error: " : " ";
    line += text;
    std::lock_guard lock(m_mutex);
    if (m_echo) std::fprintf(stderr, "%s\n", line.c_str());
    if (m_file) {
        std::fprintf(m_file, "%s\n", line.c_str());
        std::fflush(m_file);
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
