// The photo panel. It replaces the main view while the user frames the shot, turns the camera's
// roll with its slider, and takes the photo: its button shows a notice, confirming it hides the
// controls (and for HD switches to the display's native size), and the shutter control under
// m_show_root then calls capture, which writes the scene as a PNG into the gallery folder, has
// the phone's media index pick it up, goes back to the working resolution and brings the
// controls back 0.2 s later. No photo ever replaces another: a second one in the same second
// gets "_2", "_3", ... A photo that cannot be written leaves no file and says so on screen.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

class label;

class ui_photo : public component_base<ui_photo> {
public:
    // Language-table texts: the notice before a photo, and what a failed one says.
    static constexpr std::int32_t text_notice = 10720;
    static constexpr std::int32_t text_failed = 10721;
    static constexpr std::int32_t text_saved_in = 11000;  // "Saved in", before the folder
    static constexpr float show_root_delay_s = 0.2f;
    // Camera layers: gizmos (hidden while the panel is shown), and what only this panel shows.
    static constexpr std::uint32_t mask_while_shown = ~(1u << 5);   // -33
    static constexpr std::uint32_t mask_while_hidden = ~(1u << 4);  // -17

    node* m_root = nullptr;       // the panel's controls; hidden during a capture
    node* m_show_root = nullptr;  // shown only while the controls are hidden; holds the shutter
    bool m_is_hd = false;         // written by the quality chooser only
    // The local time a photo is named after; tests fix it. Empty: the system clock.
    std::function<std::tm()> m_clock;

    void on_enable() override;   // hides the main view, hides the gizmos, binds the roll slider
    void start() override;       // records the working size, binds "root/photo" and "root/close"
    void on_disable() override;  // the camera shows the gizmos again
    void remap(const reference_map& refs) override;

    // Takes the photo, goes back to the working resolution, and brings the controls back after
    // show_root_delay_s, whether or not the photo could be written.
    void capture();
    // Names, captures, writes and announces the photo; false (logged, and said on "root/des")
    // when it could not be written.
    bool SavePhoto();
    // Working resolution and controls back, shutter hidden.
    void show_root();

    // The size recorded when the panel first started: the working resolution.
    glm::ivec2 working_size() const { return m_size; }
    // The file the last photo went to (empty before the first one), and why the last one failed
    // (empty when it did not).
    const std::string& last_path() const { return m_last_path; }
    const std::string& last_error() const { return m_last_error; }

private:
    void taptap();
    void confirm_photo();
    void set_working_resolution();
    void report_failure(const std::string& folder);
    std::tm local_now() const;

    glm::ivec2 m_size{0, 0};
    label* m_des = nullptr;
    glm::vec4 m_des_color{1.0f};
    std::string m_last_path;
    std::string m_last_error;
};

}  // namespace lumetta
