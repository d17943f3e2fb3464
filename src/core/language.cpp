/*
 * Reduces a locale name to lower-case subtags and tests language, then script, then region.
 */
#include "core/language.h"

#include <algorithm>
#include <cctype>

namespace lumetta {

e_Language language_for_locale(const std::string& locale_name) {
    std::string s = locale_name.substr(0, locale_name.find_first_of(".@"));
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    std::replace(s.begin(), s.end(), '-', '_');
    const std::string lang = s.substr(0, s.find('_'));
    if (lang != "zh") return e_Language::en;
    // Skips "zh_": "zh_hant_tw" leaves "hant_tw". A bare "zh" leaves nothing and falls through to
    // tw.
    const std::string rest = s.size() > 2 ? s.substr(3) : std::string{};
    // Script subtags decide; otherwise the regions that write simplified characters.
    if (rest.find("hant") != std::string::npos) return e_Language::tw;
    if (rest.find("hans") != std::string::npos) return e_Language::cn;
    for (const char* simplified : {"cn", "sg", "my"})
        if (rest == simplified) return e_Language::cn;
    return e_Language::tw;
}

}  // namespace lumetta
