#pragma once

#include "PopupPressFilter.h"

/** The tick box of the settings pages. Like every button of the editor, only the left
    button ticks it: a right click never flips the setting behind it. */
class ControlTickBox : public juce::ToggleButton
{
public:
    explicit ControlTickBox (const juce::String& buttonText = {});
    ~ControlTickBox() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    PopupPressFilter popupPresses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlTickBox)
};
