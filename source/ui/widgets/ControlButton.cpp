/*
 * Passes the button's mouse events on to the text button only when its popup press filter lets
 * them through.
 */
#include "ControlButton.h"

ControlButton::ControlButton (const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
}

ControlButton::~ControlButton() = default;

void ControlButton::mouseDown (const juce::MouseEvent& e)
{
    if (popupPresses.admitsPress (e))
        juce::TextButton::mouseDown (e);
}

// Drag and release are checked without the event, so they follow what the filter kept of the
// press.
void ControlButton::mouseDrag (const juce::MouseEvent& e)
{
    if (popupPresses.admitsDrag())
        juce::TextButton::mouseDrag (e);
}

void ControlButton::mouseUp (const juce::MouseEvent& e)
{
    if (popupPresses.admitsRelease())
        juce::TextButton::mouseUp (e);
}
