#include "core/slider_label.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"

namespace lumetta {

namespace {
// The value at `decimals` decimals, rounded in decimal (halves away from zero) from the shortest
// text that reads back as the same float: 1.005f shows as "1.01", as a person reads it.
std::string fixed_text(float value, int decimals) {
    if (!std::isfinite(value)) return "?";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (r.ec != std::errc{}) return "?";
    std::string text(buf, r.ptr);
    const auto dot = text.find('.');
    std::string whole = text.substr(0, dot), fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    const bool up = fraction.size() > static_cast<std::size_t>(decimals) && fraction[decimals] >= '5';
    fraction.resize(decimals, '0');
    std::string digits = whole + fraction;
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i >= 0) ++digits[i];
        else digits.insert(digits.begin(), '1');
    }
    const std::size_t cut = digits.size() - decimals;
    std::string out = digits.substr(0, cut);
    if (decimals > 0) out += "." + digits.substr(cut);
    // A value that rounds to zero shows no sign: "-0.00" would read as a fault.
    if (value < 0 && out.find_first_not_of("0.") != std::string::npos) out.insert(out.begin(), '-');
    return out;
}
}  // namespace

std::string slider_label::text_for(float value) const {
    return m_front + fixed_text(value, std::clamp(m_decimals, 0, 6)) + m_unit;
}

void slider_label::show() {
    const slider* s = owner().get<slider>();
    if (!s || !sliderValue) return;
    m_shown = s->value();
    m_has_shown = true;
    sliderValue->text = text_for(m_shown);
}

void slider_label::late_update() {
    const slider* s = owner().get<slider>();
    if (s && (!m_has_shown || s->value() != m_shown)) show();
}

void slider_label::remap(const reference_map& refs) { refs.fix(sliderValue); }

}  // namespace lumetta
