#include "FocusRules.h"

void keepOffKeyboardFocus (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

void keepControlsOffKeyboardFocus (juce::Component& root)
{
    if (dynamic_cast<juce::Button*> (&root) != nullptr || dynamic_cast<juce::ComboBox*> (&root) != nullptr)
        keepOffKeyboardFocus (root);

    for (auto* child : root.getChildren())
        keepControlsOffKeyboardFocus (*child);
}
