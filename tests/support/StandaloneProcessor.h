#pragma once

#include "engine/PluginProcessor.h"

#include <memory>

namespace testsupport
{
    /** A processor created the way the standalone wrapper creates it, so the input
        routing and the Instrument channel run. */
    inline std::unique_ptr<ZorvikAudioProcessor> makeStandaloneProcessor()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto processor = std::make_unique<ZorvikAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    }
} // namespace testsupport
