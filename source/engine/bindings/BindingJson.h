#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

// Reading the members of a binding file's records. A record is hand-editable text, so
// a member of the wrong kind falls back to its default instead of being converted
// (a string "7" is not a number here, and a number too large for an int is refused).
namespace BindingJson
{
    inline int readInt (const juce::var& record, const juce::Identifier& name, int fallback)
    {
        const auto value = record.getProperty (name, {});

        if (value.isInt() || value.isInt64())
        {
            const auto wide = (juce::int64) value;
            return wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max() ? (int) wide : fallback;
        }

        if (value.isDouble())
        {
            const auto number = (double) value;
            return std::isfinite (number) && number >= (double) std::numeric_limits<int>::min()
                                          && number <= (double) std::numeric_limits<int>::max()
                       ? (int) number : fallback;
        }

        return fallback;
    }

    inline bool readBool (const juce::var& record, const juce::Identifier& name, bool fallback)
    {
        const auto value = record.getProperty (name, {});

        if (value.isBool() || value.isInt() || value.isInt64())
            return (bool) value;

        return fallback;
    }

    inline juce::String readText (const juce::var& record, const juce::Identifier& name, const juce::String& fallback)
    {
        const auto value = record.getProperty (name, {});
        return value.isString() ? value.toString() : fallback;
    }

    /** Binding files are small; anything larger than this is not one of ours. */
    constexpr size_t maxFileBytes = 1024 * 1024;
} // namespace BindingJson
