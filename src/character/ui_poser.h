// The pose list: one button per pose name of the current model, the last name read first; pressing
// one plays that pose and shows its name in "name_poser". After them come the user's own poses
// (rows named "mine:<name>", each with a delete button that asks first); pressing one applies it
// to the current model by joint name. Every row shows a small picture of its pose, filled in over
// the frames after the list opens. "save_pose" stores the current pose under a typed name.
#pragma once

#include <cstdint>
#include <string>

#include "character/pose_thumbnails.h"
#include "platform/scene/component.h"

namespace lumetta {

class girl;

class ui_poser : public component_base<ui_poser> {
public:
    node* m_list = nullptr;  // where the rows go

    // Rebuilds the rows from the model that is current now.
    void init();

    void on_enable() override;
    // Rebuilds the rows when another model became current while the list is shown, and fills in
    // one missing row picture a frame.
    void update() override;
    const pose_thumbnails& thumbnails() const { return m_thumbnails; }
    void remap(const reference_map& refs) override { refs.fix(m_list); }

    // The texts the dialogs show.
    static constexpr std::int32_t text_delete_question = 11324;
    static constexpr std::int32_t text_bar_in_name = 11325;
    static constexpr std::int32_t text_save_failed = 11326;

private:
    girl* get_girl() const;
    void show_pose_name();
    const girl* m_built_for = nullptr;
    pose_thumbnails m_thumbnails;
    void add_user_rows(node& row_template);
    void ask_for_pose_name();
    void ask_to_delete(const std::string& name);
};

}  // namespace lumetta
