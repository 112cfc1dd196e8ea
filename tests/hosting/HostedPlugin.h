#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace testsupport
{
    /** The built ZORVIK.vst3, loaded through JUCE's VST3 hosting as a host loads it.
        Null when the bundle holds no single plug-in or cannot be instantiated. */
    inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, ZORVIK_VST3_BUNDLE);

        if (types.size() != 1)
            return nullptr;

        juce::String error;
        return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }
} // namespace testsupport
