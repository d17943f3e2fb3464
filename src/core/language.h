// The interface languages, the distribution channels and one row of the language table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumetta {

// The number of a language is the index into a row's texts.
enum class e_Language : int { cn = 0, tw = 1, en = 2 };
enum class e_channel : int { channel_china = 0, channel_google = 1 };

class t_Language {
public:
    std::int32_t m_id = 0;
    std::vector<std::string> m_values;  // cn, tw, en
};

// Simplified Chinese gives cn; traditional or unspecified Chinese gives tw; anything else en.
// Accepts locale names such as "zh_CN.UTF-8", "zh-Hant-TW", "zh", "ja_JP", "en".
e_Language language_for_locale(const std::string& locale_name);

}  // namespace lumetta
