#pragma once

#include "engine/soundboard/Mpg123AudioFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** How the pad-file target turns an input into a file: the first byte picks one of the
    extensions the soundboard's formats claim, the rest is the file. The formats are
    registered as the soundboard registers them. */
namespace padfileinput
{
    inline juce::AudioFormatManager& formats()
    {
        // Left alive to the end, as JUCE's own statics may go first.
        static auto* manager = []
        {
            auto* m = new juce::AudioFormatManager();
            m->registerBasicFormats();
            m->registerFormat (new Mpg123AudioFormat(), false);
            return m;
        }();

        return *manager;
    }

    /** ".wav", ".bwf", ".aiff", ... in the formats' order. */
    inline const juce::StringArray& extensions()
    {
        static const auto list = []
        {
            juce::StringArray all;

            for (auto* format : formats())
                all.addArray (format->getFileExtensions());

            all.removeDuplicates (true);
            return all;
        }();

        return list;
    }

    /** The first byte that picks the extension. */
    inline juce::uint8 selectorFor (const juce::String& extension)
    {
        return (juce::uint8) juce::jmax (0, extensions().indexOf (extension, true));
    }

    inline juce::String extensionFor (juce::uint8 selector)
    {
        return extensions()[selector % extensions().size()];
    }
} // namespace padfileinput
