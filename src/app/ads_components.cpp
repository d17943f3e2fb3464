// Scene-description kinds of the rewarded ads.
#include "ads/ad_rewarded.h"
#include "ads/ad_text.h"
#include "app/component_registry.h"
#include "platform/ads/local_ads_service.h"

namespace lumetta {

void register_ads_components(component_registry& r) {
    // The desktop's stand-in service; a phone build gives the controller its real one instead,
    // and --ads off takes it away (set_service(nullptr)) before the scene starts.
    r.add<ad_rewarded>("ad_rewarded",
                       [](ad_rewarded& a, fields& f) { a.set_service(std::make_shared<local_ads_service>(f.scene())); });
    r.add<ad_text>("ad_text", [](ad_text& t, fields& f) { f.component_ref("m_ad", t.m_ad); });
}

}  // namespace lumetta
