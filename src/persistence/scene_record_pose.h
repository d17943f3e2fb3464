// The record's sections for what was posed by hand and the outfit switch: one "pose_joint" a
// joint edit, one "pose_hand" a shaped hand, one "pose_hips" for a hips offset, and "outfit" when
// the figures are shown undressed. None is written when there is nothing to say, so a scene
// without them writes the record it always did; a reader that does not know them skips each
// field alone, since none is ever a section keyword.
#pragma once

#include <string>
#include <vector>

#include "persistence/scene_record_layout.h"

namespace lumetta {

bool write_pose_joints(const record_scene& scene, std::vector<section_values>& out, std::string& error);
bool read_pose_joint(record_walk& walk, const section_values& values);
bool write_pose_hands(const record_scene& scene, std::vector<section_values>& out, std::string& error);
bool read_pose_hand(record_walk& walk, const section_values& values);
bool write_pose_hips(const record_scene& scene, std::vector<section_values>& out, std::string& error);
bool read_pose_hips(record_walk& walk, const section_values& values);
bool write_outfit(const record_scene& scene, std::vector<section_values>& out, std::string& error);
bool read_outfit(record_walk& walk, const section_values& values);

// A record applies to a model from a clean start: what was posed by hand before goes.
void clear_hand_posing(girl* model);
// Before a record applies: the current model unposed, the figures dressed (the record says otherwise).
void reset_posing_and_outfit(const record_scene& scene, girl* current);

}  // namespace lumetta
