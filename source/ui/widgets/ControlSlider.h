#pragma once

#include "PopupPressFilter.h"

/** The slider every knob and page slider uses. It ignores presses of the popup-menu
    (right) button and the drags that follow them, so a right click never moves its
    value: the right button belongs to the control's reset popup. Its mouse listeners
    still hear the press. */
class ControlSlider : public juce::Slider
{
public:
    ControlSlider();
    ControlSlider (SliderStyle style, TextEntryBoxPosition textBoxPosition);
    ~ControlSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Shows values as whole percentages of the current range ("50%"), whatever text
        function a parameter attachment installs. */
    void setShowsPercentage (bool shouldShowPercentage) noexcept    { showsPercentage = shouldShowPercentage; }
    bool getShowsPercentage() const noexcept                         { return showsPercentage; }

    juce::String getTextFromValue (double value) override;

private:
    PopupPressFilter popupPresses;
    bool showsPercentage = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlSlider)
};
