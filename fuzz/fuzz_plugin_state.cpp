// A state block as a host hands it over, read by the processor itself.
#include "engine/PluginProcessor.h"

#include "isolate.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool isolated = isolateFromTheUser();
    juce::ignoreUnused (isolated);
    static juce::ScopedJuceInitialiser_GUI juce;
    static auto* processor = new ZorvikAudioProcessor();

    processor->setStateInformation (data, (int) juce::jmin (size, (size_t) INT_MAX));

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
