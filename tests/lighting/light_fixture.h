// The shipped light editor and light list (with the colour picker and the position pad they use)
// in the small test studio, with the real language table, worked through the UI event system.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "lighting/careful_pos.h"
#include "lighting/ui_add_light.h"
#include "lighting/ui_light.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "support/panel_driver.h"

namespace lumetta::testing {

struct light_panels : ::testing::Test {
    studio_fixture s;
    panel_driver ui{s};
    ui_light* editor = nullptr;
    ui_add_light* list = nullptr;
    color_picker* picker = nullptr;
    careful_pos* pad = nullptr;

    light_panels() {
        std::ifstream in(std::string(LUMETTA_SOURCE_DIR) + "/assets/config/language.csv");
        std::stringstream text;
        text << in.rdbuf();
        s.hub->load_language_table(text.str());
        ui.add("color_picker");
        ui.add("position_pad");
        ui.add("lights");
        editor = ui.get<ui_light>("light_panel");
        list = ui.get<ui_add_light>("light_list");
        picker = ui.get<color_picker>("color_picker");
        pad = ui.get<careful_pos>("careful_pos");
    }

    // Adds a light from template 0 point, 1 spot, 2 directional and opens the editor on it.
    light* edit_new(int template_index) {
        light* l = s.hub->add_light(template_index);
        editor->init(l);
        s.frames(1);
        return l;
    }
    bool shown(const std::string& path) const {
        node* n = ui.at(path);
        return n && n->active_in_hierarchy();
    }
    std::string text_at(const std::string& path) const {
        label* l = ui.get<label>(path);
        return l ? l->text : "<no label>";
    }
    static constexpr const char* editor_list = "light_panel/Content/List/";
    static std::string in_editor(const std::string& path) { return editor_list + path; }
    static std::string in_list(const std::string& path) { return "light_list/Content/List/" + path; }
};

}  // namespace lumetta::testing
