// How photos are named: "Girl_", the local capture time as year, month, day, hour, minute and
// second ("Girl_20240305091507.png"), and the suffix that keeps a second photo taken within the
// same second from replacing the first ("Girl_20240305091507_2.png", then "_3", ...).
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace lumetta {

// The year in full, every other field as two digits with a leading zero.
std::string photo_file_name(const std::tm& local_time);

// `name` when the folder holds nothing of that name, else the first "stem_N.ext" (N = 2, 3, ...)
// that is free. Empty when no free name is found (a folder of a hundred thousand such names).
std::string unused_file_name(const std::filesystem::path& folder, const std::string& name);

}  // namespace lumetta
