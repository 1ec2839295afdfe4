/*
 * Pushes an on/off value into a switch's visuals. Show sets the toggle, then ShowIcon updates
 * picture, place and colour, skipping unset references.
 */
#include "screens/toggle_data.h"

#include "platform/texture.h"
#include "platform/ui.h"

void ToggleData::ShowIcon(bool on) const {
    if (pf::Image* image = target.Get()) {
        image->sprite = icon[on ? 0 : 1];
        if (slide != 0)
            if (pf::RectTransform* rect = image->GetComponent<pf::RectTransform>())
                rect->SetAnchoredPosition({on ? slide : -slide, rect->anchoredPosition().y});
    }
    if (pf::Toggle* t = toggle.Get())
        if (pf::Image* face = t->GetComponent<pf::Image>()) face->color = on ? onColor : offColor;
}

// ShowIcon is called directly because the silent set notifies no listener.
void ToggleData::Show(bool on) const {
    if (pf::Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(on);
    ShowIcon(on);
}
