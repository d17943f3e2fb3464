/*
 * Forwards show() to the linked controller, and does nothing without one.
 */
#include "ads/ad_text.h"

#include "ads/ad_rewarded.h"

namespace lumetta {

void ad_text::show() {
    if (m_ad) m_ad->ShowAd();
}

}  // namespace lumetta
