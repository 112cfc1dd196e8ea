#pragma once

#include <juce_core/juce_core.h>

#include "engine/DataFiles.h"

#include <cstddef>

// The reading and writing rules that every preset file and store shares: files are
// read with a size and nesting limit, values taken from them are made safe to use,
// and whole files are written through the atomic write. Message thread only.
namespace PresetFiles
{
    /** The largest single preset file that is read. */
    inline constexpr size_t maxPresetFileBytes = (size_t) 1 << 20;

    /** The largest store file ("masterPresets.json" and its siblings) that is read. */
    inline constexpr size_t maxStoreFileBytes = (size_t) 8 << 20;

    /** The preset formats nest at most four levels (store, preset, values, value);
        the rest leaves room for properties that other versions may add. */
    inline constexpr int maxJsonDepth = 8;

    /** Parses a single preset file; a void var when it is missing, not an ordinary
        file, too large, too deep or not JSON, with the reason in problem if given. */
    juce::var readPresetFile (const juce::File& file, JsonReadProblem* problem = nullptr);

    /** Parses a store file under the same rules with the store's size limit. */
    juce::var readStoreFile (const juce::File& file);

    /** Writes the value as multi-line JSON through the atomic whole-file write, which
        creates the folder first. True only when the target was replaced. */
    bool writeJsonFile (const juce::File& file, const juce::var& value);

    /** Moves a store file that this code cannot read aside (see the data-file helper
        of the same name). */
    inline bool setAsideUnreadableFile (const juce::File& file)  { return ::setAsideUnreadableFile (file); }

    /** Rewrites a store whole. When the file on disk is not a store this code can read
        (isReadable says false for what it parses to), it is set aside first; when that
        fails, nothing is written. */
    bool replaceStoreFile (const juce::File& file, const juce::var& value, bool (*isReadable) (const juce::var&));

    /** A property read as text: strings as they are, numbers and booleans in their
        decimal form, objects and arrays as empty text (their text would be a memory
        address). */
    juce::String toText (const juce::var& value);

    /** Text shown to the user as a name, with every control character removed. */
    juce::String removeControlCharacters (const juce::String& text);

    /** A number read as a double and narrowed to a float: a value beyond the float
        range ends at the largest float of its sign, and a value that is not a number
        (text such as "nan") gives 0. */
    inline float toFloat (const juce::var& value)  { return toClampedFloat (value); }

    /** A whole number read as an int with the fraction dropped; a value beyond the
        int range is clamped first, and one that is not a number gives 0. */
    inline int toInt (const juce::var& value)      { return toClampedInt (value); }

    /** A float widened to a double, which reads back as the identical float. */
    inline juce::var fromFloat (float value) { return (double) value; }
} // namespace PresetFiles
