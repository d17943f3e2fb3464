/*
 * Leads the panel through framing, confirmation, capture and back. on_enable sets up the camera
 * and start binds the buttons; the photo button goes through taptap and confirm_photo to showing
 * m_show_root, and capture then saves the photo, restores the resolution and schedules show_root.
 * These steps share m_size, the working resolution recorded in start, and the two root nodes, of
 * which confirm_photo and show_root each show one and hide the other. The hub is reached through
 * sys::_instance, which is tested for null wherever it is used.
 */
#include "photo/ui_photo.h"

#include <chrono>

#include "core/bone_angle.h"
#include "core/shell_binding.h"
#include "core/sys.h"
#include "core/ui_double_select.h"
#include "photo/photo_file_name.h"
#include "photo/screen_capture.h"
#include "platform/android/android_paths.h"
#include "platform/android/bridge_provider.h"
#include "platform/android/media_scanner.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/png_writer.h"
#include "platform/scene/render_components.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"

namespace lumetta {

namespace {

// Marks a failure on the notice label; SavePhoto puts the label's own color back after the next
// photo that succeeds.
constexpr glm::vec4 warning_color{1.0f, 0.55f, 0.45f, 1.0f};

void show(node* n, bool on) {
    if (n) n->set_active(on);
}

camera* player_cam() { return sys::_instance ? sys::_instance->m_player_cam : nullptr; }

void show_main_view(bool on) {
    if (sys::_instance) sys::_instance->show_main_view(on);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Showing, starting, hiding
// ---------------------------------------------------------------------------------------------

void ui_photo::on_enable() {
    // Comes ahead of the camera checks, so the main view gives way even when there is no camera to
    // set up.
    show_main_view(false);
    camera* cam = player_cam();
    if (!cam) {
        scene().log().error("photo panel '" + owner().path() + "': the hub has no player camera");
        return;
    }
    cam->culling_mask = mask_while_shown;
    // Looked up again on each enable, so the slider callbacks, which hold this raw pointer, act on
    // the player camera of the moment.
    bone_angle* roll = cam->owner().get<bone_angle>();
    slider* s = control_at<slider>(owner(), "root/rot/value");
    if (!roll) {
        scene().log().error("photo panel '" + owner().path() + "': the player camera has no angle override to roll");
        return;
    }
    // The override turns the camera from the next frame on, as the camera panel's roll does.
    bind_live_slider(s, std::nullopt, [roll] { return roll->m_angle.z; }, [roll](float deg) { roll->m_angle.z = deg; });
}

void ui_photo::start() {
    // Has to be read before confirm_photo can switch to the native size, because
    // set_working_resolution goes back to this value.
    if (const engine* services = scene().services()) m_size = services->screen.resolution();
    m_des = control_at<label>(owner(), "root/des");
    if (m_des) m_des_color = m_des->color;
    bind_button(control_at<button>(owner(), "root/photo"), [this] { taptap(); });
    bind_button(control_at<button>(owner(), "root/close"), [this] {
        owner().set_active(false);
        show_main_view(true);
    });
}

void ui_photo::on_disable() {
    // Undoes only the camera mask. The main view comes back in the close button's handler, so
    // disabling the panel any other way leaves it hidden.
    if (camera* cam = player_cam()) cam->culling_mask = mask_while_hidden;
}

void ui_photo::remap(const reference_map& refs) {
    refs.fix(m_root);
    refs.fix(m_show_root);
    refs.fix(m_des);
}

// ---------------------------------------------------------------------------------------------
// The notice and its confirmation
// ---------------------------------------------------------------------------------------------

void ui_photo::taptap() {
    sys* hub = sys::_instance;
    ui_double_select* dialog = hub ? hub->m_double_select : nullptr;
    if (!dialog) {
        scene().log().error("photo panel '" + owner().path() + "': the hub has no confirmation dialog");
        return;
    }
    if (dialog->m_text) dialog->m_text->text = hub->get_language(text_notice);
    dialog->owner().set_active(true);
    // The dialog belongs to the hub, so its text and action are set anew on each tap; the panel
    // itself changes nothing until the dialog calls back.
    dialog->m_Action = [this] { confirm_photo(); };
}

void ui_photo::confirm_photo() {
    engine* services = scene().services();
    if (m_is_hd && services) {
        // The switch comes before m_show_root is shown, since the shutter there waits for a frame
        // of the resolution in force.
        const glm::ivec2 native = services->screen.native_size();
        services->screen.set_resolution(native.x, native.y, true);
    }
    if (sys::_instance && sys::_instance->m_double_select) sys::_instance->m_double_select->owner().set_active(false);
    // The controls are hidden before the shutter is shown, so that the new frames it waits for are
    // drawn without them.
    show(m_root, false);
    show(m_show_root, true);
}

// ---------------------------------------------------------------------------------------------
// Capture
// ---------------------------------------------------------------------------------------------

void ui_photo::capture() {
    // A photo that fails is reported by SavePhoto; the studio goes back to framing all the same.
    SavePhoto();
    // Done at once, so the screen does not stay at the native size during the delay; show_root
    // repeats it with the same value.
    set_working_resolution();
    // The shutter sits on m_show_root, which show_root hides, so the 0.2 s delay leaves its flash,
    // 0.2 s by default, time to fade.
    scene().invoke_after(*this, show_root_delay_s, [this] { show_root(); });
}

void ui_photo::show_root() {
    scene().log().info("show_root");
    set_working_resolution();
    show(m_root, true);
    show(m_show_root, false);
}

void ui_photo::set_working_resolution() {
    engine* services = scene().services();
    // Before the first start there is no working size to go back to.
    if (services && m_size.x > 0 && m_size.y > 0) services->screen.set_resolution(m_size.x, m_size.y, true);
}

std::tm ui_photo::local_now() const {
    // A clock that is set replaces the system time completely, which gives a photo a predictable
    // name.
    if (m_clock) return m_clock();
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

bool ui_photo::SavePhoto() {
    engine* services = scene().services();
    m_last_error.clear();
    // The time is read first, so the name tells when saving began and not when the render and
    // encoding were done.
    const std::string wanted = photo_file_name(local_now());
    if (!services) {
        m_last_error = "no engine services";
        // The folder is not known yet at this point; the empty string keeps it out of the message
        // on screen.
        report_failure("");
        return false;
    }
    const bool android = services->platform == platform_kind::android;
    const std::filesystem::path folder = android ? android_path(*services, android_photo_folder) : services->folders.photos;
    auto fail = [&](std::string why) {
        m_last_error = std::move(why);
        report_failure(folder.string());
        return false;
    };

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A folder that already exists leaves ec clear, so only one that cannot be made ends the photo
    // here, before anything is rendered.
    if (ec) return fail("cannot create the photo folder " + folder.string() + ": " + ec.message());
    // Picked once the folder exists: with "Girl_20240305091507.png" already there, a second photo
    // in that second gets "Girl_20240305091507_2.png".
    const std::string name = unused_file_name(folder, wanted);
    if (name.empty()) return fail("no free name for " + wanted + " in " + folder.string());

    glm::ivec2 size{0, 0};
    std::string error;
    const std::vector<std::uint8_t> png = capture_scene_png(*services, size, error);
    if (png.empty()) return fail("cannot capture the picture: " + error);
    const std::filesystem::path path = folder / name;
    // Written under a temporary name and renamed when whole: a failure leaves no partial photo.
    if (!write_file_atomically(path, png, error)) return fail(error);
    // Set only after the file is written, so after a failure last_path() still names the previous
    // photo.
    m_last_path = path.string();
    scene().log().info("photo " + m_last_path + " (" + std::to_string(size.x) + "x" + std::to_string(size.y) + ")");

    if (android) {
        scene().log().info("updatePhoto");
        // Fire and forget: a scan that fails leaves the photo on disk, not yet in the gallery.
        const auto bridge = open_android_bridge(*services);
        // A failed scan is only logged: m_last_error stays empty and the method still returns
        // true, because the file is already in place.
        if (!request_media_scan(*bridge, m_last_path, error)) scene().log().error(error);
    }
    if (m_des) {
        // Where it went, folder and all: a bare name leaves a person hunting for it.
        const std::string saved_in = sys::_instance ? sys::_instance->get_language(text_saved_in) : std::string("null");
        m_des->text = android ? m_last_path : name + "\n" + saved_in + " " + folder.string();
        m_des->color = m_des_color;
    }
    return true;
}

void ui_photo::report_failure(const std::string& folder) {
    scene().log().error("photo panel '" + owner().path() + "': the photo was not saved: " + m_last_error);
    if (!m_des) return;
    const std::string message = sys::_instance ? sys::_instance->get_language(text_failed) : std::string("null");
    // The reason itself goes to the log only; the screen shows the general message and, when
    // known, the folder on a second line.
    m_des->text = folder.empty() ? message : message + "\n" + folder;
    m_des->color = warning_color;
}

}  // namespace lumetta
