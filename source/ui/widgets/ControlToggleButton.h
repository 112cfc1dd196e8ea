#pragma once

#include "PopupPressFilter.h"

/** The text button of the module pages' on/off switches. A right click never clicks
    it, so it never flips the parameter behind it. */
class ControlToggleButton : public juce::TextButton
{
public:
    explicit ControlToggleButton (const juce::String& buttonText);
    ~ControlToggleButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    PopupPressFilter popupPresses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlToggleButton)
};
