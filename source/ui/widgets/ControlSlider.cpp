#include "ControlSlider.h"

#include "PercentagePopup.h"

ControlSlider::ControlSlider()
{
    setPopupMenuEnabled (false);
}

ControlSlider::ControlSlider (SliderStyle style, TextEntryBoxPosition textBoxPosition)
    : juce::Slider (style, textBoxPosition)
{
    setPopupMenuEnabled (false);
}

ControlSlider::~ControlSlider() = default;

void ControlSlider::mouseDown (const juce::MouseEvent& e)
{
    // A press that involves the popup-menu button never reaches the slider's own
    // handling, which would otherwise start a drag and jump the value to the mouse.
    if (popupPresses.admitsPress (e))
        juce::Slider::mouseDown (e);
}

void ControlSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (popupPresses.admitsDrag())
        juce::Slider::mouseDrag (e);
}

void ControlSlider::mouseUp (const juce::MouseEvent& e)
{
    if (popupPresses.admitsRelease())
        juce::Slider::mouseUp (e);
}

void ControlSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseDoubleClick (e);
}

juce::String ControlSlider::getTextFromValue (double value)
{
    if (showsPercentage)
        return percentageText (value, getRange());

    return juce::Slider::getTextFromValue (value);
}
