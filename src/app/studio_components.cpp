// Scene-description kinds of the studio layer: the hub and the main view.
#include "ads/ad_rewarded.h"
#include "app/component_registry.h"
#include "app/hub_link.h"
#include "background/ui_back.h"
#include "character/girl.h"
#include "core/sys.h"
#include "core/ui_cam_rot.h"
#include "persistence/ui_save.h"
#include "platform/physics/character_controller.h"
#include "platform/scene/render_components.h"
#include "platform/ui/joystick.h"
#include "platform/ui/label.h"
#include "studio/edit_history.h"
#include "studio/ui_player.h"

namespace lumetta {

// Each lambda below binds the fields of one kind of component to its members. A bad value goes to
// f.error and the lambda carries on with the next field, so one pass can report several mistakes
// in the same component.
void register_studio_components(component_registry& r) {
    r.add<sys>("sys", [](sys& s, fields& f) {
        f.component_ref("m_player_cam", s.m_player_cam);
        f.node_refs("m_t_lights", s.m_t_lights);
        // Only the count is checked, so the order point, spot, directional is up to the scene
        // description: two entries are an error, four pass.
        if (s.m_t_lights.size() < 3) f.error("m_t_lights needs the point, spot and directional templates");
        f.node_ref("m_light_root", s.m_light_root);
        f.node_ref("m_back_root", s.m_back_root);
        f.component_ref("m_volume", s.m_volume);
        f.component_ref("m_ui_back", s.m_ui_back);
        f.component_ref("m_ui_save", s.m_ui_save);
        // The trailing false marks a reference the scene may leave out, so m_debug and m_ad can
        // stay unset.
        f.component_ref("m_debug", s.m_debug, false);
        f.component_ref("m_ad", s.m_ad, false);
        f.node_ref("m_ui_root", s.m_ui_root);
        f.component_ref("m_girl", s.m_girl);
        f.component_refs("m_girls", s.m_girls);
        f.value("m_auto_language", s.m_auto_language);
        std::string language, channel;
        f.value("m_Language_id", language);
        // An empty text selects en. Any other unknown text, "fr" for instance, is reported and
        // leaves m_Language_id as it was.
        if (language == "cn") s.m_Language_id = e_Language::cn;
        else if (language == "tw") s.m_Language_id = e_Language::tw;
        else if (language == "en" || language.empty()) s.m_Language_id = e_Language::en;
        else f.error("m_Language_id '" + language + "' is not cn, tw or en");
        f.value("m_channel", channel);
        if (channel == "channel_china") s.m_channel = e_channel::channel_china;
        else if (channel == "channel_google" || channel.empty()) s.m_channel = e_channel::channel_google;
        else f.error("m_channel '" + channel + "' is not channel_china or channel_google");
    });
    // Sits on the hub's node.
    r.add<edit_history>("edit_history", [](edit_history& h, fields& f) {
        // Read as a signed int so that zero and negative numbers can be refused: -1 cast straight
        // to size_t would become a huge depth. A refused value leaves h.m_depth unchanged.
        int depth = static_cast<int>(h.m_depth);
        f.value("m_depth", depth);
        if (depth < 1) f.error("m_depth must be at least 1");
        else h.m_depth = static_cast<std::size_t>(depth);
    });
    // ---- main view ----
    r.add<ui_player>("ui_player", [](ui_player& p, fields& f) {
        f.component_ref("m_player_cam", p.m_player_cam);
        f.value("m_move_speed", p.m_move_speed);
        f.component_ref("m_characterController", p.m_characterController);
        f.component_ref("m_joy", p.m_joy, false);
        // A panel left out makes its tool button do nothing but autosave.
        f.node_ref("m_light", p.m_light_node, false);
        f.node_ref("m_cam", p.m_cam_node, false);
        f.node_ref("m_ui_girl", p.m_ui_girl_node, false);
        f.node_ref("m_ui_add_light", p.m_ui_add_light_node, false);
        f.component_ref("m_ui_save", p.m_ui_save, false);
        f.component_ref("m_ui_back", p.m_ui_back, false);
        f.node_ref("m_hd_select", p.m_hd_select_node, false);
        f.node_ref("m_ui_debug", p.m_ui_debug, false);
        f.component_ref("m_history", p.m_history, false);
        // The look-around surface that hands its taps to this view (its m_ui_player).
        ui_cam_rot* look = nullptr;
        // Read into a local because the link runs the other way: the surface found here gets a
        // pointer to this view. If the reference does not resolve, look stays null and the link is
        // skipped.
        f.component_ref("m_ui_cam_rot", look);
        if (look) look->m_ui_player = &p;
        // The sys binding above reads no m_ui_player field; that member is connected from here, by
        // passing its member pointer together with this view.
        link_hub<ui_player>(f, &p, &sys::m_ui_player);
    });
}

}  // namespace lumetta
