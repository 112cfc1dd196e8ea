/*
 * Enforces the naming rules. limit trims a name and cuts it to maxLength. makeUnique builds on
 * limit and appends numbered suffixes until it finds a free name. makeLegalFileName replaces
 * refused characters, trims and cuts the name, and falls back to "Preset" before adding the
 * extension.
 */
#include "PresetNames.h"

namespace PresetNames
{
    juce::String limit (const juce::String& text)
    {
        // The final trimEnd removes a blank that the cut leaves at the end.
        return text.trim().substring (0, maxLength).trimEnd();
    }

    juce::String makeUnique (const juce::String& name, const juce::StringArray& takenNames)
    {
        const auto base = limit (name);

        if (! takenNames.contains (base))
            return base;

        for (int number = 2;; ++number)
        {
            const auto suffix = " (" + juce::String (number) + ")";
            // The base is cut so that base plus suffix fits 64: with " (2)" of 4 characters, the
            // base keeps at most 60.
            const auto candidate = base.substring (0, maxLength - suffix.length()).trimEnd() + suffix;

            if (! takenNames.contains (candidate))
                return candidate;
        }
    }

    juce::String makeLegalFileName (const juce::String& presetName, const juce::String& extension)
    {
        static const juce::String refused ("/\\:*?\"<>|");

        juce::String legal;

        for (auto character : presetName)
        {
            const bool control = character < 0x20 || (character >= 0x7f && character < 0xa0);
            legal << ((control || refused.containsChar (character)) ? juce::juce_wchar ('_') : character);
        }

        legal = legal.trimCharactersAtStart (". ").trimEnd();

        // With ".zvpreset" (9 characters) the name part keeps at most 91 characters; jmax keeps at
        // least one even for a longer extension.
        const auto room = juce::jmax (1, maxFileNameLength - extension.length());
        legal = legal.substring (0, room).trimEnd();

        // This happens when trimming removed everything, e.g. "..." gives "Preset" plus the
        // extension.
        if (legal.isEmpty())
            legal = "Preset";

        return legal + extension;
    }
} // namespace PresetNames
