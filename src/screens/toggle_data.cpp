#include "screens/toggle_data.h"

#include "platform/fields.h"
#include "platform/texture.h"
#include "platform/ui.h"

void ToggleData::ShowIcon(bool on) const {
    if (pf::Image* image = target.Get()) image->sprite = icon[on ? 0 : 1];
}

void ToggleData::Reflect(pf::TypeInfoBuilder<ToggleData>& b) {
    b.Field("name", &ToggleData::name);
    b.Field("icon", &ToggleData::icon);
    b.Field("target", &ToggleData::target);
    b.Field("toggle", &ToggleData::toggle);
}
