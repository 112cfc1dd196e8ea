// A state block as a host hands it over, read by the processor itself.
#include "FuzzTarget.h"
#include "engine/PluginProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool isolated = isolateFromTheUser();
    juce::ignoreUnused (isolated);
    // Left alive to the end: JUCE's shutdown would run after its own statics are gone.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    static auto* processor = new ZorvikAudioProcessor();

    processor->setStateInformation (data, (int) juce::jmin (size, (size_t) INT_MAX));

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
