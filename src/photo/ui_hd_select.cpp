#include "photo/ui_hd_select.h"

#include "ads/ad_rewarded.h"
#include "core/shell_binding.h"
#include "core/sys.h"
#include "photo/ui_photo.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"

namespace lumetta {

void ui_hd_select::start() {
    bind_button(control_at<button>(owner(), "plane/hd"), [this] {
        open_photo_panel(true);
        // The ad plays over the studio when one is ready; nothing here waits for it or reads its outcome.
        if (sys::_instance && sys::_instance->m_ad) sys::_instance->m_ad->ShowAd();
    });
    bind_button(control_at<button>(owner(), "plane/low"), [this] { open_photo_panel(false); });
    bind_button(control_at<button>(owner(), "plane/close"), [this] { owner().set_active(false); });
}

void ui_hd_select::open_photo_panel(bool hd) {
    if (!m_ui_photo) {
        scene().log().error("photo quality chooser '" + owner().path() + "': no photo panel is set");
        owner().set_active(false);
        return;
    }
    m_ui_photo->m_is_hd = hd;
    m_ui_photo->owner().set_active(true);
    owner().set_active(false);
}

}  // namespace lumetta
