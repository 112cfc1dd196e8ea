#pragma once

#include <juce_core/juce_core.h>

// The rules every preset name, author and exported file name follows, so that a name
// typed, imported or read from a store is always something the lists, the menus and
// the stores can hold.
namespace PresetNames
{
    /** The longest name or author kept, in characters. */
    inline constexpr int maxLength = 64;

    /** The longest exported file name proposed, in characters, extension included. */
    inline constexpr int maxFileNameLength = 100;

    /** The text trimmed at both ends and cut to the longest length kept. */
    juce::String limit (const juce::String& text);

    /** The name itself when no taken name equals it (exact comparison), else the first
        free "Name (2)", "Name (3)" ..., cut so that the whole stays within the limit. */
    juce::String makeUnique (const juce::String& name, const juce::StringArray& takenNames);

    /** A file name that any file system takes for the preset: no path separators,
        control characters or characters that shells and other systems refuse, no
        leading dots or blanks, at most the longest file-name length with the extension,
        and "Preset" when nothing usable is left. */
    juce::String makeLegalFileName (const juce::String& presetName, const juce::String& extension);
} // namespace PresetNames
