/*
 * Hands finished files from the page's memory file system to the browser as downloads. A scan of
 * the folder picks the files whose name or write time is new, and each goes through a JavaScript
 * helper that wraps its bytes in a blob and clicks a temporary link. The map of write times
 * carries over between scans, so an unchanged file is not offered twice.
 */
#include "platform/web/web_downloads.h"

#include <emscripten.h>

#include "platform/engine_log.h"

namespace lumetta {

namespace {

EM_JS(int, web_offer_download, (const char* path, const char* name), {
    try {
        // A missing or unreadable path throws here, and the catch turns that into 0 for the C++
        // caller.
        const bytes = FS.readFile(UTF8ToString(path));
        const fileName = UTF8ToString(name);
        const type = fileName.endsWith(".png") ? "image/png" : "application/octet-stream";
        const url = URL.createObjectURL(new Blob([bytes], {type}));
        const a = document.createElement("a");
        a.href = url;
        a.download = fileName;
        document.body.appendChild(a);
        a.click();
        a.remove();
        // The browser has taken its copy once the click has been handled.
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        if (Module.onDownload) Module.onDownload(fileName, bytes.length);
        return 1;
    } catch (e) {
        return 0;
    }
});

}  // namespace

bool offer_download(const std::filesystem::path& file, engine_log& log) {
    if (web_offer_download(file.c_str(), file.filename().c_str())) {
        log.info("offered " + file.filename().string() + " as a download");
        return true;
    }
    log.error("cannot offer " + file.string() + " as a download: the file cannot be read");
    return false;
}

void download_folder::offer_new_files() {
    std::error_code ec;
    // A folder that does not exist yet simply means nothing to offer.
    if (!std::filesystem::is_directory(m_folder, ec)) return;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        // Atomic writes go through a temporary name first; only the finished file is offered.
        if (name.empty() || name[0] == '.' || name.ends_with(".tmp")) continue;
        const auto written = entry.last_write_time(ec);
        // The file may have vanished since it was listed.
        if (ec) continue;
        auto it = m_offered.find(name);
        // A rewritten file has another write time and is offered again under the same name.
        if (it != m_offered.end() && it->second == written) continue;
        m_offered[name] = written;
        offer_download(entry.path(), m_log);
    }
}

}  // namespace lumetta
