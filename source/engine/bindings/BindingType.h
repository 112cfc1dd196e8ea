#pragma once

#include <juce_core/juce_core.h>

/** What a MIDI or key binding drives: a parameter of the tree or a soundboard pad.
    The binding files spell the two kinds "parameter" and "pad". */
namespace BindingType
{
    constexpr int parameter = 0;
    constexpr int pad       = 1;

    inline juce::String toText (int type)
    {
        return type == pad ? "pad" : "parameter";
    }

    /** Only the exact text "pad" names a pad; anything else is a parameter binding. */
    inline int fromText (const juce::String& text)
    {
        return text == "pad" ? pad : parameter;
    }
} // namespace BindingType
