#pragma once

#include "engine/PluginProcessor.h"

#include <memory>

namespace testsupport
{
    /** A processor created the way the given wrapper creates it: JUCE marks the wrapper
        type (and the plug-in client's type) before construction; both are put back
        afterwards so later processors are plain again. */
    inline std::unique_ptr<ZorvikAudioProcessor> makeProcessorFor (juce::AudioProcessor::WrapperType wrapper)
    {
        const auto previousClientType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);

        auto processor = std::make_unique<ZorvikAudioProcessor>();

        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousClientType;
        return processor;
    }

    /** A processor created as the standalone wrapper creates it, so the input routing
        and the Instrument channel run. */
    inline std::unique_ptr<ZorvikAudioProcessor> makeStandaloneProcessor()
    {
        return makeProcessorFor (juce::AudioProcessor::wrapperType_Standalone);
    }
} // namespace testsupport
