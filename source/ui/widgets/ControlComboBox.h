#pragma once

#include "LeftButtonGuard.h"

/** The drop-down list every view of the editor uses. Only the left button opens it. */
class ControlComboBox : public LeftButtonOnly<juce::ComboBox>
{
public:
    using LeftButtonOnly::LeftButtonOnly;
};
