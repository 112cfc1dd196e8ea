#pragma once

#include "BindingType.h"

/** One key with its modifier keys, mapped to one target. */
struct HotkeyBinding
{
    int type = BindingType::parameter;  // BindingType
    int keyCode = 0;                    // the key's code; letters are kept as their upper-case code
    int modifiers = 0;                  // raw juce::ModifierKeys flags (shift 1, ctrl 2, alt 4)
    juce::String paramID;               // the target parameter; empty for a pad binding
    int padIndex = -1;                  // the target pad 0-11; -1 for a parameter binding
};
