#pragma once

#include "PopupPressFilter.h"

/** The text button every view of the editor uses, for switches and plain actions
    alike. Only the left button clicks it: a right click never flips the value behind
    it nor runs its action, and a reset or learn popup attached to it still opens. */
class ControlButton : public PopupPressGuarded<juce::TextButton>
{
public:
    using PopupPressGuarded::PopupPressGuarded;
};
