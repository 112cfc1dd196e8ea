/*
 * Wraps the data-file helpers with the preset limits. A single preset is read up to 1 << 20 bytes
 * and a store up to 8 << 20, both with the same nesting limit. Writes go through
 * writeTextFileAtomically as multi-line JSON. replaceStoreFile checks the file already on disk
 * with the caller's test before writing. toText and removeControlCharacters turn parsed values
 * into names fit to show.
 */
#include "PresetFiles.h"

#include "engine/DataFiles.h"

#include <cmath>
#include <limits>

namespace PresetFiles
{
    juce::var readPresetFile (const juce::File& file, JsonReadProblem* problem)
    {
        return readJsonFile (file, maxPresetFileBytes, maxJsonDepth, problem);
    }

    juce::var readStoreFile (const juce::File& file)
    {
        return readJsonFile (file, maxStoreFileBytes, maxJsonDepth);
    }

    bool writeJsonFile (const juce::File& file, const juce::var& value)
    {
        return writeTextFileAtomically (file, juce::JSON::toString (value, false, 15));
    }

    bool replaceStoreFile (const juce::File& file, const juce::var& value, bool (*isReadable) (const juce::var&))
    {
        // A write is refused only when a regular file exists, fails the test and cannot be set
        // aside; a missing file or a readable one goes straight to the write.
        if (isRegularFile (file) && ! isReadable (readStoreFile (file)) && ! setAsideUnreadableFile (file))
            return false;

        return writeJsonFile (file, value);
    }

    juce::String toText (const juce::var& value)
    {
        if (value.isObject() || value.isArray() || value.isMethod() || value.isBinaryData())
            return {};

        return value.toString();
    }

    juce::String removeControlCharacters (const juce::String& text)
    {
        juce::String result;
        // The result is never longer than the input, so its UTF-8 size is enough.
        result.preallocateBytes (text.getNumBytesAsUTF8());

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            // Tab and newline are below 0x20 and are dropped too, so "A\tB" becomes "AB".
            const bool isControl = c < 0x20 || (c >= 0x7f && c <= 0x9f);

            if (! isControl)
                result += c;
        }

        return result;
    }
} // namespace PresetFiles
