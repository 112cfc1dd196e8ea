/*
 * Passes the tick box's mouse events on to the toggle button only when its popup press filter lets
 * them through.
 */
#include "ControlTickBox.h"

ControlTickBox::ControlTickBox (const juce::String& buttonText)
    : juce::ToggleButton (buttonText)
{
}

ControlTickBox::~ControlTickBox() = default;

void ControlTickBox::mouseDown (const juce::MouseEvent& e)
{
    if (popupPresses.admitsPress (e))
        juce::ToggleButton::mouseDown (e);
}

// Drag and release are checked without the event, so they follow what the filter kept of the
// press.
void ControlTickBox::mouseDrag (const juce::MouseEvent& e)
{
    if (popupPresses.admitsDrag())
        juce::ToggleButton::mouseDrag (e);
}

void ControlTickBox::mouseUp (const juce::MouseEvent& e)
{
    if (popupPresses.admitsRelease())
        juce::ToggleButton::mouseUp (e);
}
