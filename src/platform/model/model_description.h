// The human-readable summary of a model that `lumetta --check-model FILE` prints: node hierarchy,
// skins, meshes with their blend shapes, materials and clips.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/model/model_asset.h"

namespace lumetta {

std::string describe_model(const model_asset& asset);

// Loads `file`; prints describe_model to `out` and returns 0, or the load error to `err` and returns 1.
int check_model_command(const std::filesystem::path& file, std::ostream& out, std::ostream& err);

}  // namespace lumetta
