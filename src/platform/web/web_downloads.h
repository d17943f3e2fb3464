// Files the browser saves for the user: the studio writes photos into its photos folder (in the
// page's memory file system), and every new or rewritten file there is handed to the browser as a
// download under the same name.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace lumetta {

class engine_log;

// Asks the browser to save the file's bytes as a download named after the file; false with a
// logged error when the file cannot be read.
bool offer_download(const std::filesystem::path& file, engine_log& log);

class download_folder {
public:
    download_folder(std::filesystem::path folder, engine_log& log) : m_folder(std::move(folder)), m_log(log) {}
    // Offers every file that appeared or changed since the last look.
    void offer_new_files();

private:
    std::filesystem::path m_folder;
    engine_log& m_log;
    std::map<std::string, std::filesystem::file_time_type> m_offered;
};

}  // namespace lumetta
