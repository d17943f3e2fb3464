#include "app/studio_app.h"

#include <unistd.h>

#include "ads/ad_rewarded.h"
#include "app/scene_builder.h"
#include "core/sys.h"
#include "core/ui_double_select.h"
#include "core/ui_input.h"
#include "persistence/ui_save.h"
#include "platform/persistent_store.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_event_system.h"
#include "studio/edit_history.h"

namespace lumetta {

studio_app::studio_app(command_line cl) : m_cl(std::move(cl)) {}

studio_app::~studio_app() {
    // The event system was built on a reference to the world, so it goes first.
    m_events.reset();
    m_world.reset();  // components may touch the store while going
    m_store.reset();
}

std::filesystem::path studio_app::default_assets_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For /opt/x/bin/studio this tries /opt/x/bin/assets, then /opt/x/assets. A folder counts
        // only if it has a config folder inside; a failed check is a plain no, since ec takes the
        // error.
        for (const auto& candidate : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets"})
            if (std::filesystem::is_directory(candidate / "config", ec)) return candidate;
    }
    return std::filesystem::path(LUMETTA_SOURCE_DIR) / "assets";
}

bool studio_app::init(glm::ivec2 native_size) {
    m_engine.folders.assets = m_cl.assets.value_or(default_assets_folder());
    m_engine.folders.data = m_cl.data.value_or(default_data_folder());
    m_engine.folders.photos = m_cl.photos.value_or(default_photos_folder());
    // Derived from the data folder, so that must be set first: data in /tmp/d gives
    // /tmp/d/android.
    m_engine.folders.android_root = m_cl.android_root.value_or(m_engine.folders.data / "android");
    m_engine.resources = resources(m_engine.folders.assets);
    // Any name other than "android" means desktop.
    m_engine.platform = m_cl.platform.value_or("desktop") == "android" ? platform_kind::android : platform_kind::desktop;
    m_engine.system_language = m_cl.language.value_or(system_language_from_environment());
    m_engine.screen.set_native_size(native_size);

    // A data folder that is denied, read-only or full costs the durable saves, never the start:
    // the store is then kept in memory (a copy of the file when it can still be read).
    std::error_code ec;
    std::filesystem::create_directories(m_engine.folders.data, ec);
    if (ec) {
        m_log.error("cannot create the data folder " + m_engine.folders.data.string() + ": " + ec.message() +
                    "; the store is kept in memory");
    } else {
        m_log.attach_file(m_engine.folders.data / "lumetta.log");
        m_store = persistent_store::open(m_engine.folders.data / "store.sqlite", m_log);
    }
    // Reached without a store in two ways: the folder failed, which is already logged, or the file
    // did not open, which is logged here. ec tells them apart.
    if (!m_store) {
        if (!ec) m_log.error("the store could not be opened; it is kept in memory, saves last until the studio closes");
        m_store = persistent_store::open_in_memory(m_log);
    }
    if (!m_store) return false;
    // Set before the world exists, because building the scene already uses these services.
    m_engine.store = m_store.get();

    m_world = std::make_unique<world>(m_log);
    m_world->set_services(&m_engine);
    m_events = std::make_unique<ui_event_system>(*m_world, m_engine);
    m_world->set_input_phase([this] { m_events->deliver(); });
    scene_build_result built = build_scene(*m_world, m_engine, "scene/studio");
    if (!built.ok) {
        for (const auto& e : built.errors) m_log.error(e);
        m_log.error("the studio scene has " + std::to_string(built.errors.size()) + " faults; not starting");
        return false;
    }
    // Kept only after a build without faults; the ads service and the channel below are then
    // settled before the scene is switched on.
    m_scene_root = built.root;
    if (m_cl.ads == false) {
        // No ads service: every controller starts without one and reports that as its failure.
        std::vector<ad_rewarded*> ads;
        m_scene_root->get_all_in_children(ads, true);
        for (ad_rewarded* a : ads) a->set_service(nullptr);
    }
    // Any channel but "china" selects google; with none given the hub keeps its own value.
    if (hub() && m_cl.channel) hub()->m_channel = *m_cl.channel == "china" ? e_channel::channel_china : e_channel::channel_google;
    m_scene_root->set_active(true);
    // Told after the first frame, once the hub has started and loaded the language table.
    m_store_notice_due = m_store->kind() != persistent_store::mode::durable;
    return true;
}

// Says nothing when saves are durable or when the scene has no hub or dialog to show it in.
void studio_app::tell_if_saves_are_not_kept() {
    const persistent_store::mode kind = m_store->kind();
    sys* h = hub();
    if (kind == persistent_store::mode::durable || !h || !h->m_double_select) return;
    ui_double_select& notice = *h->m_double_select;
    notice.owner().set_active(true);
    if (notice.m_text)
        notice.m_text->text = h->get_language(kind == persistent_store::mode::read_only_copy ? text_store_read_only
                                                                                          : text_store_in_memory);
    notice.m_Action = [] {};
}

void studio_app::frame(float dt_s) {
    m_world->step(dt_s);
    if (m_store_notice_due) {
        // Cleared before the call, so the notice is tried once even if there is no dialog for it.
        m_store_notice_due = false;
        tell_if_saves_are_not_kept();
    }
}

edit_history* studio_app::history() const {
    return m_scene_root ? m_scene_root->get_in_children<edit_history>(true) : nullptr;
}

void studio_app::undo_key(bool redo) {
    if (m_events->wants_text_input()) {
        m_events->edit(redo ? ui_event_system::edit_key::redo : ui_event_system::edit_key::undo);
        return;
    }
    // A dialog covers the main view's undo buttons; the keys must not step the scene behind it
    // either (the name about to be saved would no longer name what the user saw).
    if (modal_dialog_open()) return;
    if (edit_history* h = history()) {
        if (redo) h->redo();
        else h->undo();
    }
}

bool studio_app::modal_dialog_open() const {
    const sys* h = hub();
    if (!h) return false;
    const bool naming = h->m_ui_input && h->m_ui_input->owner().active_in_hierarchy();
    const bool confirming = h->m_double_select && h->m_double_select->owner().active_in_hierarchy();
    return naming || confirming;
}

sys* studio_app::hub() const { return m_scene_root ? m_scene_root->get_in_children<sys>(true) : nullptr; }

ui_save* studio_app::save_panel() const { return hub() ? hub()->m_ui_save : nullptr; }

}  // namespace lumetta
