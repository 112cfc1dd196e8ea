#include "PluginProcessor.h"

// The Character module of the voice chain: the equaliser (minimum-phase, or the
// linear-phase twin in Studio Mode), then Air+, then the module's gain.

bool ZorvikAudioProcessor::updateCharacterEq() noexcept
{
    using namespace ParameterRead;

    // Every setter runs, so each filter follows its own parameter.
    auto changed = characterEq.setCurve (index (params.characterEqCurve));
    changed = characterEq.setLowGain (value (params.characterLowGain)) || changed;
    changed = characterEq.setMidGain (value (params.characterMidGain)) || changed;
    changed = characterEq.setHighGain (value (params.characterHighGain)) || changed;
    changed = characterEq.setLowCut (value (params.characterLowCut)) || changed;
    changed = characterEq.setHighCut (value (params.characterHighCut)) || changed;
    return changed;
}

void ZorvikAudioProcessor::processCharacter (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;

    const auto studioMode = qualityMode.load (std::memory_order_relaxed) == 1;
    const auto numSamples = block.getNumSamples();

    // The settings follow the parameters in every block, also while the module is off.
    if (updateCharacterEq() && studioMode)
        linearPhaseEq.markDirty();

    airExciter.setAmount (value (params.characterAirGain));

    if (isOn (params.characterAirVintage) != airExciter.isVintage())
        airExciter.setVintage (isOn (params.characterAirVintage));

    linearPhaseEq.setActive (studioMode);
    linearPhaseEq.setNonRealtime (isNonRealtime());
    characterGain.setTargetValue (gain (params.characterGainDb));
    characterFade.setTarget (isOn (params.characterActive));

    if (characterFade.isSettledOff())
    {
        // Studio Mode keeps its delay while the module is off, so the latency the host
        // compensates stays true and switching the module never shifts the timing.
        if (studioMode)
            linearPhaseEq.processBypassed (block);

        characterGain.setCurrentAndTargetValue (characterGain.getTargetValue());
        characterRested = true;
        return;
    }

    // Back on after a rest: the equaliser and Air+ start clean, so nothing they held
    // from before comes out, and the fade below brings them in.
    if (characterRested)
    {
        characterEq.reset();
        airExciter.reset();
        characterRested = false;
    }

    // While the module switches, the voice around it is kept and the two are crossfaded.
    const auto switching = ! characterFade.isSettled();
    juce::AudioBuffer<float> dry (characterDry.getArrayOfWritePointers(),
                                  juce::jmin (characterDry.getNumChannels(), block.getNumChannels()), numSamples);

    if (studioMode)
    {
        if (switching)
            linearPhaseEq.processWithDelayedDry (block, dry);
        else
            linearPhaseEq.process (block);

        minimumPhaseEqRested = true;
    }
    else
    {
        if (switching)
            for (int ch = 0; ch < dry.getNumChannels(); ++ch)
                dry.copyFrom (ch, 0, block, ch, 0, numSamples);

        if (minimumPhaseEqRested)
            characterEq.reset();

        minimumPhaseEqRested = false;
        characterEq.process (block);
    }

    airExciter.process (block);
    characterGain.applyGain (block, numSamples);

    if (switching)
    {
        juce::AudioBuffer<float> processed (block.getArrayOfWritePointers(), dry.getNumChannels(), numSamples);
        characterFade.mix (dry, processed);
    }
}
