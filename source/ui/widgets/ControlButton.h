#pragma once

#include "LeftButtonGuard.h"

/** The text button every view of the editor uses, for switches and plain actions
    alike. Only the left button clicks it: no other button flips the value behind it
    nor runs its action, and a reset or learn popup attached to it still opens. */
class ControlButton : public LeftButtonOnly<juce::TextButton>
{
public:
    using LeftButtonOnly::LeftButtonOnly;
};
