#pragma once

#include <juce_core/juce_core.h>

/** Whatever shows a control's help text while the mouse is over the control. */
class HoverInfoTarget
{
public:
    virtual ~HoverInfoTarget() = default;

    virtual void showHoverInfo (const juce::String& text) = 0;
    virtual void hideHoverInfo() = 0;
};
