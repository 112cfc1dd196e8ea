#include "PresetFiles.h"

#include "engine/DataFiles.h"

#include <cmath>
#include <limits>

namespace PresetFiles
{
    /** Like readJsonFile, but also takes the byte-order mark that some text editors
        put at the start of a file they saved. */
    static juce::var readJson (const juce::File& file, size_t maxBytes)
    {
        juce::String text;

        if (! readTextFileBounded (file, maxBytes, text))
            return {};

        if (text.startsWithChar ((juce::juce_wchar) 0xfeff))
            text = text.substring (1);

        return parseJsonBounded (text, maxJsonDepth);
    }

    juce::var readPresetFile (const juce::File& file)
    {
        return readJson (file, maxPresetFileBytes);
    }

    juce::var readStoreFile (const juce::File& file)
    {
        return readJson (file, maxStoreFileBytes);
    }

    bool writeJsonFile (const juce::File& file, const juce::var& value)
    {
        return writeTextFileAtomically (file, juce::JSON::toString (value, false, 15));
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
} // namespace PresetFiles
