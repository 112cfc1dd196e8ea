#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "HoverInfoTarget.h"

/** Shows one fixed help text on a HoverInfoTarget while the mouse is over a control
    or any of its children. The owner deletes it before the control. */
class HoverInfoAttachment : public juce::MouseListener
{
public:
    HoverInfoAttachment (juce::Component& control, HoverInfoTarget& target, const juce::String& helpText);
    ~HoverInfoAttachment() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    const juce::String& getHelpText() const noexcept   { return helpText; }

private:
    juce::Component& control;
    HoverInfoTarget& target;
    const juce::String helpText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverInfoAttachment)
};
