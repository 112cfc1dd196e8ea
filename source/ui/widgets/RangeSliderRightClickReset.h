#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Resets the thumb of a two-value slider nearer to a right click to its default,
    without a popup. A click exactly half-way resets the lower thumb. */
class RangeSliderRightClickReset : public juce::MouseListener
{
public:
    RangeSliderRightClickReset (juce::Slider& slider, double lowerDefault, double upperDefault);
    ~RangeSliderRightClickReset() override;

    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::Slider* slider;
    double lowerDefault;
    double upperDefault;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeSliderRightClickReset)
};
