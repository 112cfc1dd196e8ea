#pragma once

#include "PopupPressFilter.h"

/** The text button of the pages' on/off and choice switches. A right click never
    clicks it, so it never flips the value behind it; a reset popup attached to it
    still opens. */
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
