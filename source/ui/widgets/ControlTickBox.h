#pragma once

#include "PopupPressFilter.h"

/** The tick box of the settings pages. Like every button of the editor, only the left
    button ticks it: a right click never flips the setting behind it. */
class ControlTickBox : public PopupPressGuarded<juce::ToggleButton>
{
public:
    using PopupPressGuarded::PopupPressGuarded;
};
