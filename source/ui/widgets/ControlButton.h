#pragma once

#include "PopupPressFilter.h"

/** The text button every view of the editor uses, for switches and plain actions
    alike. Only the left button clicks it: a right click never flips the value behind
    it nor runs its action, and a reset or learn popup attached to it still opens. */
class ControlButton : public juce::TextButton
{
public:
    explicit ControlButton (const juce::String& buttonText = {});
    ~ControlButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    PopupPressFilter popupPresses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlButton)
};
