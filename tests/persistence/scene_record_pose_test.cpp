// The record's sections for hand posing and the outfit switch, on the whole studio: written only
// when there is something, exact text round trips, skipped field by field by a reader that knows
// only the original sections, all-or-nothing with the rest of the record.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/ui_girl.h"
#include "core/sys.h"
#include "persistence/ui_save.h"
#include "platform/persistent_store.h"
#include "platform/scene/node.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

struct pose_record : testing::running_studio {
    girl_pose& pose() { return *sys::_instance->m_girl->owner().get<girl_pose>(); }
    ui_save& panel() { return *app->save_panel(); }
    ui_girl& character() { return *app->scene().root().get_in_children<ui_girl>(true); }
    std::string record(const std::string& name) {
        panel().save(name);
        return app->store().get_string(name);
    }
    void pose_by_hand() {
        pose().turn("upper_arm_L", {30.5f, -12.25f, 80});
        pose().turn("shin_R", {-95, 0, 0});
        pose().set_hand_preset(hand_side::right, "point");
        pose().set_hips_offset({0.01f, -0.25f, 0.125f});
        character().m_outfit_on = false;
        ui_girl::show_outfits(false);
    }
};

// The original reader's walk, as its format describes it: a keyword acts on the fields after it and
// moves the walk to its section's last field (the blur under version 102 for "back"), which is then
// compared like any other; anything else moves on by one. Returns each section it acted on with the
// fields it read.
std::vector<std::vector<std::string>> original_walk(const std::vector<std::string>& f) {
    const std::map<std::string, std::size_t> next = {{"ver", 1}, {"model", 1}, {"light", 10}, {"girl", 9},
                                                     {"cam", 23}, {"back", 5}, {"face", 3}, {"pre_player", 4}};
    std::vector<std::vector<std::string>> acted;
    std::size_t i = 0;
    while (i < f.size()) {
        const auto it = next.find(f[i]);
        if (it == next.end()) {
            ++i;
            continue;
        }
        const std::size_t last = std::min(f.size() - 1, i + it->second);
        acted.emplace_back(f.begin() + static_cast<long>(i), f.begin() + static_cast<long>(last + 1));
        i = last == i ? i + 1 : last;
    }
    return acted;
}

TEST_F(pose_record, a_scene_posed_by_hand_writes_its_sections_and_loads_back_exactly) {
    const std::string plain = record("plain");
    EXPECT_EQ(plain.find("pose_"), std::string::npos);
    EXPECT_EQ(plain.find("outfit"), std::string::npos);
    pose_by_hand();
    const pose_state posed = pose().capture();
    const std::string text = record("posed");
    for (const char* section : {"|pose_joint|upper_arm_L|30.5|-12.25|80|", "|pose_joint|shin_R|-95|0|0|",
                                "|pose_hand|1|", "|pose_hips|0.01|-0.25|0.125|", "|outfit|False|"})
        EXPECT_NE(text.find(section), std::string::npos) << section << " in " << text;

    panel().load("plain");
    app->frame();
    EXPECT_TRUE(pose().capture().empty());
    EXPECT_TRUE(character().m_outfit_on);
    EXPECT_TRUE(ui_girl::outfit_shown(*sys::_instance->m_girl));
    panel().load("posed");
    app->frame();
    EXPECT_EQ(pose().capture(), posed);
    EXPECT_FALSE(character().m_outfit_on);
    EXPECT_FALSE(ui_girl::outfit_shown(*sys::_instance->m_girl));
    EXPECT_EQ(record("again"), text);
}

TEST_F(pose_record, a_reader_of_the_original_sections_skips_every_new_field_and_reads_the_rest_as_before) {
    const std::string plain = record("plain");
    pose_by_hand();
    pose().set_hand_preset(hand_side::left, "fist");
    const std::string posed = record("posed");
    const auto without = ui_save::split_fields(plain), with = ui_save::split_fields(posed);
    ASSERT_GT(with.size(), without.size());
    EXPECT_EQ(original_walk(with), original_walk(without));
    // None of the new fields reads as a keyword of the original walk.
    for (const auto& f : with)
        for (const char* keyword : {"ver", "model", "light", "girl", "cam", "back", "face", "pre_player"})
            if (f == keyword) {
                EXPECT_NE(std::find(without.begin(), without.end(), f), without.end());
            }
}

TEST_F(pose_record, a_bad_pose_field_refuses_the_whole_record_and_a_joint_the_model_lacks_is_skipped) {
    pose_by_hand();
    const std::string good = record("good");
    // The scene moves on after saving, so a record that half applied would show.
    pose().turn("neck", {20, 5, 0});
    pose().set_hand_preset(hand_side::left, "grip");
    const pose_state before = pose().capture();
    const auto insert_at = good.find("|pre_player|");
    ASSERT_NE(insert_at, std::string::npos);
    const auto with = [&](const std::string& section) {
        std::string r = good;
        r.insert(insert_at + 1, section);
        return r;
    };
    for (const char* bad : {"pose_joint|neck|NaN|0|0|", "pose_joint|neck|1|Infinity|0|", "pose_hips|0|x|0|",
                            "pose_hand|2|0|0|0|0|0|", "pose_hand|0|0|0|0|0|-Infinity|"}) {
        app->store().set_string("bad", with(bad));
        panel().load("bad");
        app->frame();
        EXPECT_EQ(pose().capture(), before) << bad;
    }
    app->store().set_string("tail", with("pose_joint|tail|1|2|3|pose_joint|neck|10|0|0|"));
    panel().load("tail");
    app->frame();
    EXPECT_EQ(pose().capture().joints.count("tail"), 0u);
    EXPECT_EQ(pose().capture().joints.at("neck"), glm::vec3(10, 0, 0));
    bool logged = false;
    for (const auto& line : app->log().recent()) logged = logged || line.find("no joint 'tail'") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace lumetta
