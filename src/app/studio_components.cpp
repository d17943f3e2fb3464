// Scene-description kinds of the studio.
#include <cctype>

#include "app/component_registry.h"
#include "background/ui_back.h"
#include "character/bone_angle.h"
#include "character/girl.h"
#include "core/sys.h"
#include "core/ui_cam_rot.h"
#include "persistence/ui_save.h"
#include "platform/scene/render_components.h"
#include "platform/ui/label.h"

namespace lumetta {

void register_studio_components(component_registry& r) {
    r.add<bone_angle>("bone_angle", [](bone_angle& b, fields& f) { f.value("m_angle", b.m_angle); });
    r.add<sys>("sys", [](sys& s, fields& f) {
        f.component_ref("m_player_cam", s.m_player_cam);
        f.node_refs("m_t_lights", s.m_t_lights);
        if (s.m_t_lights.size() < 3) f.error("m_t_lights needs the point, spot and directional templates");
        f.node_ref("m_light_root", s.m_light_root);
        f.node_ref("m_back_root", s.m_back_root);
        f.component_ref("m_volume", s.m_volume);
        f.component_ref("m_ui_back", s.m_ui_back);
        f.component_ref("m_ui_save", s.m_ui_save);
        f.component_ref("m_debug", s.m_debug, false);
        f.node_ref("m_ui_root", s.m_ui_root);
        f.component_ref("m_girl", s.m_girl);
        f.component_refs("m_girls", s.m_girls);
        f.value("m_auto_language", s.m_auto_language);
        std::string language, channel;
        f.value("m_Language_id", language);
        if (language == "cn") s.m_Language_id = e_Language::cn;
        else if (language == "tw") s.m_Language_id = e_Language::tw;
        else if (language == "en" || language.empty()) s.m_Language_id = e_Language::en;
        else f.error("m_Language_id '" + language + "' is not cn, tw or en");
        f.value("m_channel", channel);
        if (channel == "channel_china") s.m_channel = e_channel::channel_china;
        else if (channel == "channel_google" || channel.empty()) s.m_channel = e_channel::channel_google;
        else f.error("m_channel '" + channel + "' is not channel_china or channel_google");
    });
    r.add<girl>("girl", [](girl& g, fields& f) {
        f.component_refs("m_meshs", g.m_meshs);
        if (g.m_meshs.empty()) f.error("m_meshs needs at least the reference mesh");
        f.component_ref("m_head", g.m_head);
        f.component_refs("m_eyes", g.m_eyes);
        if (g.m_eyes.size() != 2) f.error("m_eyes needs the right and the left eye");
        f.value("m_posers", g.m_posers);
        f.resource_text("m_xml_data", g.m_xml_data);
        f.value("m_poser", g.m_poser);
        f.value("m_id", g.m_id);
    });
    r.add<ui_save>("ui_save", [](ui_save& s, fields& f) {
        f.node_ref("m_lights", s.m_lights);
        f.node_ref("m_back", s.m_back);
        f.component_ref("m_ui_cam_rot", s.m_ui_cam_rot);
        f.resource_text("m_temp", s.m_temp);
        while (!s.m_temp.empty() && std::isspace(static_cast<unsigned char>(s.m_temp.back()))) s.m_temp.pop_back();
        f.node_ref("m_save_list", s.m_save_list, false);
    });
    r.add<ui_back>("ui_back", [](ui_back& b, fields& f) { f.node_ref("m_back", b.m_back); });
    r.add<ui_cam_rot>("ui_cam_rot", [](ui_cam_rot& c, fields& f) {
        f.component_ref("m_player_cam", c.m_player_cam);
        f.value("m_angle_speed", c.m_angle_speed);
    });
}

}  // namespace lumetta
