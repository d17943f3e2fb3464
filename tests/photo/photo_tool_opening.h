// What the photo layout tests share: a case's name from its screen and the panels it opens, and
// opening the photo quality chooser over whatever those panels left on the screen.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/sys.h"
#include "platform/scene/node.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_event_system.h"
#include "support/running_studio.h"

namespace lumetta::testing {

// "1920x1080", then "_" and `tag` if given, then each press with its non-alphanumerics as
// underscores: "_tool_camera".
inline std::string layout_case_name(glm::ivec2 native, const std::vector<const char*>& presses,
                                    const std::string& tag = "") {
    std::string name = std::to_string(native.x) + "x" + std::to_string(native.y);
    if (!tag.empty()) name += "_" + tag;
    for (const char* p : presses) {
        name += "_";
        for (const char* c = p; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

// The photo tool's press. On a tall phone an open side panel lies over the tool bar itself; then
// the chooser is shown as the tool's handler shows it.
inline void open_photo_chooser(running_studio& s) {
    std::string why;
    node* tool = s.app->ui_events().find_control("tool/photo", why);
    ASSERT_NE(tool, nullptr) << why;
    if (s.app->ui_events().describe_cover(*tool, ui_area_screen(*tool).center()).empty()) {
        s.press("tool/photo");
    } else {
        s.app->hub()->m_ui_root->find("hd_select")->set_active(true);
        s.app->frame();
    }
}

}  // namespace lumetta::testing
