/*
 * Passes the switch's mouse events on to the text button only when its popup press filter lets
 * them through, the same way for press, drag and release.
 */
#include "ControlToggleButton.h"

ControlToggleButton::ControlToggleButton (const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
}

ControlToggleButton::~ControlToggleButton() = default;

void ControlToggleButton::mouseDown (const juce::MouseEvent& e)
{
    if (popupPresses.admitsPress (e))
        juce::TextButton::mouseDown (e);
}

// Drag and release are checked without the event, so they follow what the filter kept of the
// press.
void ControlToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    if (popupPresses.admitsDrag())
        juce::TextButton::mouseDrag (e);
}

void ControlToggleButton::mouseUp (const juce::MouseEvent& e)
{
    if (popupPresses.admitsRelease())
        juce::TextButton::mouseUp (e);
}
