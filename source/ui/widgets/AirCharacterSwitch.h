#pragma once

#include "LeftButtonGuard.h"

/** A two-state pill switch: off on the left, on on the right. Drawn in the theme
    colours of its look-and-feel, its outline standing out from what it sits on.
    Starts off. */
class AirCharacterSwitch : public LeftButtonOnly<juce::Button>
{
public:
    AirCharacterSwitch();
    ~AirCharacterSwitch() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AirCharacterSwitch)
};
