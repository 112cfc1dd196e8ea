#pragma once

#include <juce_core/juce_core.h>

#include "../DataFiles.h"

// Reading the members of a binding file's records. A record is hand-editable text, so
// a number or flag is read the way juce::var converts it (a number in text is that
// number, true is 1), a number too large for an int ends at the largest int, and a
// member that is missing or is an object or array falls back to its default.
namespace BindingJson
{
    inline int readInt (const juce::var& record, const juce::Identifier& name, int fallback)
    {
        return readIntMember (record, name, fallback);
    }

    inline bool readBool (const juce::var& record, const juce::Identifier& name, bool fallback)
    {
        return readBoolMember (record, name, fallback);
    }

    inline juce::String readText (const juce::var& record, const juce::Identifier& name, const juce::String& fallback)
    {
        const auto value = record.getProperty (name, {});
        return value.isString() ? value.toString() : fallback;
    }

    /** Binding files are small; anything larger than this is not one of ours. */
    constexpr size_t maxFileBytes = 1024 * 1024;
} // namespace BindingJson
