// Scene-description kinds of the studio.
#include <cctype>

#include "ads/ad_rewarded.h"
#include "app/component_registry.h"
#include "background/ui_back.h"
#include "background/ui_back_select.h"
#include "camera/ui_cam.h"
#include "lighting/careful_pos.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/slider.h"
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
        f.component_ref("m_ad", s.m_ad, false);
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
    r.add<ui_back>("ui_back", [](ui_back& b, fields& f) {
        f.node_ref("m_back", b.m_back);
        f.component_ref("m_select", b.m_select, false);
        f.component_ref("m_careful_pos", b.m_careful_pos, false);
    });
    r.add<ui_back_select>("ui_back_select", [](ui_back_select& s, fields& f) {
        f.node_ref("m_list", s.m_list);
        f.node_ref("m_root", s.m_root);
    });
    r.add<ui_modify>("ui_modify", [](ui_modify& m, fields& f) {
        f.node_ref("m_target", m.m_target);
        f.value("m_angle", m.m_angle);
    });
    r.add<careful_pos>("careful_pos", [](careful_pos& p, fields& f) {
        f.node_ref("m_pointer", p.m_pointer, false);
        f.component_ref("m_show", p.m_show, false);
        f.node_ref("m_target", p.m_target, false);
        f.component_ref("m_height_slider", p.m_height_slider, false);
        f.node_ref("m_area", p.m_area, false);
    });
    r.add<ui_cam>("ui_cam", [](ui_cam& c, fields& f) {
        f.component_ref("m_color_picker", c.m_color_picker, false);
        f.component_ref("m_player_cam", c.m_player_cam);
        f.component_ref("m_volume", c.m_volume);
    });
    r.add<NewBehaviourScript1>("NewBehaviourScript1", [](NewBehaviourScript1& b, fields& f) {
        f.value("m_intensity", b.m_intensity);
        f.value("m_threshold", b.m_threshold);
    });
    r.add<ui_cam_rot>("ui_cam_rot", [](ui_cam_rot& c, fields& f) {
        f.component_ref("m_player_cam", c.m_player_cam);
        f.value("m_angle_speed", c.m_angle_speed);
    });
}

}  // namespace lumetta
