#pragma once

#include "LeftButtonGuard.h"

/** The slider every knob and page slider uses. Only the left button moves it: the
    right button belongs to the control's reset popup (its mouse listeners still hear
    the press) and the middle button does nothing. */
class ControlSlider : public LeftButtonOnly<juce::Slider>
{
public:
    ControlSlider();
    ControlSlider (SliderStyle style, TextEntryBoxPosition textBoxPosition);
    ~ControlSlider() override;

    /** Shows values as whole percentages of the current range ("50%"), whatever text
        function a parameter attachment installs. */
    void setShowsPercentage (bool shouldShowPercentage) noexcept    { showsPercentage = shouldShowPercentage; }
    bool getShowsPercentage() const noexcept                         { return showsPercentage; }

    juce::String getTextFromValue (double value) override;

private:
    bool showsPercentage = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlSlider)
};
