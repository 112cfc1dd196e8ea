/*
 * Turns off the slider's own right-click menu and, when asked, shows values as percentages of the
 * range.
 */
#include "ControlSlider.h"

#include "PercentagePopup.h"

ControlSlider::ControlSlider()
{
    setPopupMenuEnabled (false);
}

ControlSlider::ControlSlider (SliderStyle style, TextEntryBoxPosition textBoxPosition)
    : LeftButtonOnly (style, textBoxPosition)
{
    setPopupMenuEnabled (false);
}

ControlSlider::~ControlSlider() = default;

juce::String ControlSlider::getTextFromValue (double value)
{
    // This override puts the percentage ahead of any text function the base version would use.
    if (showsPercentage)
        return percentageText (value, getRange());

    return juce::Slider::getTextFromValue (value);
}
