#include "PresetFiles.h"

#include "engine/DataFiles.h"

#include <cmath>
#include <limits>

namespace PresetFiles
{
    juce::var readPresetFile (const juce::File& file)
    {
        return readJsonFile (file, maxPresetFileBytes, maxJsonDepth);
    }

    juce::var readStoreFile (const juce::File& file)
    {
        return readJsonFile (file, maxStoreFileBytes, maxJsonDepth);
    }

    bool writeJsonFile (const juce::File& file, const juce::var& value)
    {
        return writeTextFileAtomically (file, juce::JSON::toString (value, false, 15));
    }

    bool setAsideUnreadableFile (const juce::File& file)
    {
        const auto keptCopy = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false);
        return file.moveFileTo (keptCopy);
    }

    bool replaceStoreFile (const juce::File& file, const juce::var& value, bool (*isReadable) (const juce::var&))
    {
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
        result.preallocateBytes (text.getNumBytesAsUTF8());

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            const bool isControl = c < 0x20 || (c >= 0x7f && c <= 0x9f);

            if (! isControl)
                result += c;
        }

        return result;
    }

    float toFloat (const juce::var& value)
    {
        const auto number = (double) value;

        if (std::isnan (number))
            return 0.0f;

        constexpr auto largest = (double) std::numeric_limits<float>::max();
        return (float) juce::jlimit (-largest, largest, number);
    }

    int toInt (const juce::var& value)
    {
        const auto number = (double) value;

        if (std::isnan (number))
            return 0;

        constexpr auto lowest  = (double) std::numeric_limits<int>::min();
        constexpr auto highest = (double) std::numeric_limits<int>::max();
        return (int) juce::jlimit (lowest, highest, number);
    }
} // namespace PresetFiles
