// The keyboard's undo while a name is typed: Ctrl+Z and Ctrl+Shift+Z act on the focused field and
// never on the scene behind the dialog (scene save and pose save share the dialog), nor does an
// open dialog whose field has no focus yet; with no dialog open they step the studio's history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sys.h"
#include "core/ui_input.h"
#include "platform/scene/node.h"
#include "platform/ui/label.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

// The presses that open the name dialog.
struct opening {
    const char* what;
    std::vector<const char*> presses;
};

struct undo_key : testing::running_studio, ::testing::WithParamInterface<opening> {
    std::string typed() { return sys::_instance->m_ui_input->m_text->text; }
    void key(bool redo) {
        app->undo_key(redo);
        app->frame();
    }
};

TEST_P(undo_key, acts_on_the_focused_name_field_and_leaves_the_scene_alone) {
    const std::string height = read("height/value");
    slide("height/value", 1.9f);
    const std::string slid = read("height/value");
    ASSERT_NE(slid, height);
    for (const char* p : GetParam().presses) press(p);
    key(false);  // the dialog is open, its field not yet pressed: the scene stays
    EXPECT_EQ(read("height/value"), slid);
    press("plane/entry");
    act("type", "my");
    act("type", " name");
    key(false);  // one run of typing is one step
    EXPECT_EQ(typed(), "");
    key(false);  // nothing left in the field: still nothing reaches the scene
    EXPECT_EQ(read("height/value"), slid);
    key(true);
    EXPECT_EQ(typed(), "my name");
    key(true);
    EXPECT_EQ(read("height/value"), slid);
    // The field lets go of the focus with the dialog; then the keys step the scene again.
    press("plane/close");
    key(false);
    EXPECT_EQ(read("height/value"), height);
    key(true);
    EXPECT_EQ(read("height/value"), slid);
}

INSTANTIATE_TEST_SUITE_P(name_dialogs, undo_key,
                         ::testing::Values(opening{"scene_save", {"tool/save", "Content/List/save"}},
                                           opening{"pose_save",
                                                   {"tool/girl", "girl_panel/Content/List/poser", "pose_panel/save_pose"}}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace lumetta
