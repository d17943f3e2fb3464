// The Android bridge on the desktop: the few Android classes the studio reaches, emulated over the
// desktop's folders with the same names, signatures and results, so the phone's code paths run
// unchanged. The media scan is a logged no-op (the desktop has no media index). BitmapFactory
// decodes PNG and JPEG bytes. The media store writes the image as a PNG into the gallery folder,
// named after its title (made safe as a file name, "_2", "_3", ... on collision, never replacing a
// file), with the title and description as text chunks, and answers the file's URI; when the file
// cannot be written it logs why and answers null, as Android does when storing fails.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/android/android_bridge.h"

namespace lumetta {

class engine_log;
struct image_data;

class desktop_bridge final : public android_bridge {
public:
    desktop_bridge(engine_log& log, std::filesystem::path gallery_folder);
    ~desktop_bridge() override;

    bridge_result find_class(const std::string& name) override;
    bridge_result get_static_field(bridge_handle cls, const std::string& name, const std::string& type_signature) override;
    bridge_result call_static(bridge_handle cls, const std::string& name, const std::string& signature,
                              const std::vector<bridge_value>& args) override;
    bridge_result call(bridge_handle object, const std::string& name, const std::string& signature,
                       const std::vector<bridge_value>& args) override;
    void release(bridge_handle h) override;
    std::size_t live_handles() const override { return m_entries.size(); }
    std::string describe(bridge_handle h) const override;

    const std::filesystem::path& gallery_folder() const { return m_gallery; }

private:
    struct entry {
        bool is_class = false;
        std::string type;         // the class name, or the object's class
        std::string description;  // what it is, for messages and the release observer
        std::shared_ptr<const image_data> bitmap;
    };
    bridge_handle add(entry e);
    const entry* find(bridge_handle h) const;
    bridge_result check_call(const std::string& owner, const std::string& name, const std::string& signature,
                             const std::vector<bridge_value>& args) const;
    bridge_result scan_file(const std::vector<bridge_value>& args);
    bridge_result decode_byte_array(const std::vector<bridge_value>& args);
    bridge_result insert_image(const std::vector<bridge_value>& args);

    engine_log& m_log;
    std::filesystem::path m_gallery;
    std::map<std::uint64_t, entry> m_entries;
    std::uint64_t m_next_id = 1;
};

// The file name stem a picture title gets in the gallery folder: characters that file systems
// refuse (/ \ : * ? " < > | and control characters) and broken UTF-8 become '_', leading and
// trailing spaces and dots go, at most 120 bytes are kept (whole code points), and an empty
// result is "image".
std::string gallery_file_stem(const std::string& title);

}  // namespace lumetta
