/*
 * Shows a switch's state by swapping its image's picture; without a target it does nothing.
 */
#include "screens/toggle_data.h"

#include "platform/texture.h"
#include "platform/ui.h"

void ToggleData::ShowIcon(bool on) const {
    if (pf::Image* image = target.Get()) image->sprite = icon[on ? 0 : 1];
}
