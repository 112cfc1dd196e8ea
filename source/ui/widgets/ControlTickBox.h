#pragma once

#include "LeftButtonGuard.h"

/** The tick box of the settings pages. Like every button of the editor, only the left
    button ticks it: no other button flips the setting behind it. */
class ControlTickBox : public LeftButtonOnly<juce::ToggleButton>
{
public:
    using LeftButtonOnly::LeftButtonOnly;
};
