/*
 * Shows the fixed help text on the target when the mouse enters the control, and hides it when the
 * mouse leaves.
 */
#include "HoverInfoAttachment.h"

HoverInfoAttachment::HoverInfoAttachment (juce::Component& c, HoverInfoTarget& t, const juce::String& text)
    : control (c), target (t), helpText (text)
{
    // Passing true makes it hear the control's children too.
    control.addMouseListener (this, true);
}

HoverInfoAttachment::~HoverInfoAttachment()
{
    control.removeMouseListener (this);
}

void HoverInfoAttachment::mouseEnter (const juce::MouseEvent&)
{
    target.showHoverInfo (helpText);
}

void HoverInfoAttachment::mouseExit (const juce::MouseEvent&)
{
    target.hideHoverInfo();
}
