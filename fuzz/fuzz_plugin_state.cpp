// A state block as a host hands it over, read by the processor itself. Whatever the
// block held, the state saved after it must restore to exactly the same saved state.
#include "FuzzTarget.h"
#include "engine/PluginProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool isolated = isolateFromTheUser();
    juce::ignoreUnused (isolated);
    // Left alive to the end: JUCE's shutdown would run after its own statics are gone.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
    static auto* processor = new ZorvikAudioProcessor();

    processor->setStateInformation (data, (int) juce::jmin (size, (size_t) INT_MAX));

    juce::MemoryBlock saved, savedAgain;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    processor->getStateInformation (savedAgain);

    if (saved != savedAgain)
        std::abort();

    return 0;
}
