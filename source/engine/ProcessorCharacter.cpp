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
    const auto numChannels = juce::jmin (2, block.getNumChannels());

    // A new quality mode crossfades from the old path to the new one. Each path starts
    // from the current settings and the recent input, so it is in full voice from its
    // first sample; the minimum-phase equaliser's shaping runs in Studio Mode only
    // while a switch fades.
    if (shareOf (studioMode) != qualityFade.getTarget())
    {
        if (studioMode && qualityFade.isSettledAt (0.0f))
            linearPhaseEq.start();

        if (! studioMode && qualityFade.isSettledAt (1.0f))
            linearPhaseEq.handOver();

        qualityFade.setTarget (shareOf (studioMode));
    }

    const auto studioHeard = ! qualityFade.isSettledAt (0.0f);
    const auto qualitySwitching = ! qualityFade.isSettled();

    // The settings follow the parameters in every block, also while the module is off.
    if (updateCharacterEq() && studioHeard)
        linearPhaseEq.markDirty();

    airExciter.setAmount (value (params.characterAirGain));

    if (isOn (params.characterAirVintage) != airExciter.isVintage())
        airExciter.setVintage (isOn (params.characterAirVintage));

    linearPhaseEq.setNonRealtime (isNonRealtime());
    characterGain.setTarget (gain (params.characterGainDb));
    characterFade.setTarget (shareOf (isOn (params.characterActive)));

    juce::AudioBuffer<float> other (qualityOther.getArrayOfWritePointers(), numChannels, numSamples);

    if (characterFade.isSettledAt (0.0f))
    {
        // Studio Mode keeps its delay while the module is off, so the latency the host
        // compensates stays true and switching the module never shifts the timing.
        if (! studioHeard)
        {
            linearPhaseEq.listen (block, block);
        }
        else
        {
            if (qualitySwitching)
                for (int ch = 0; ch < numChannels; ++ch)
                    other.copyFrom (ch, 0, block, ch, 0, numSamples);

            linearPhaseEq.processBypassed (block);

            if (qualitySwitching)
                qualityFade.mix (other, block);
        }

        characterGain.reset (characterGain.getTarget());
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

    // The voice around the module, for the module's own switch and for Studio Mode's delay.
    // In Studio Mode the equaliser delays it as late as its own output.
    const auto switching = ! characterFade.isSettled();
    characterDry.pushDrySamples (block);
    auto& moduleInput = characterDry.getDry();
    juce::AudioBuffer<float> dry (moduleInput.getArrayOfWritePointers(), numChannels, numSamples);

    // Both modes share the low cut, a filter of its own: a FIR as short as Studio
    // Mode's cannot cut 20 Hz, so the low end and its DC blocking are alike in both.
    if (studioHeard)
    {
        characterEq.processLowCut (block);

        // The normal path runs beside Studio Mode's while the mode switches.
        if (qualitySwitching)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                other.copyFrom (ch, 0, block, ch, 0, numSamples);

            characterEq.processShaping (other);
        }

        juce::AudioBuffer<float> otherDry (qualityDry.getArrayOfWritePointers(), numChannels, numSamples);

        if (switching && qualitySwitching)
            for (int ch = 0; ch < numChannels; ++ch)
                otherDry.copyFrom (ch, 0, dry, ch, 0, numSamples);

        if (switching)
            linearPhaseEq.process (block, dry);
        else
            linearPhaseEq.processKeepingDry (block, dry);

        if (qualitySwitching)
        {
            if (switching)
            {
                auto dryFade = qualityFade;
                dryFade.mix (otherDry, dry);
            }

            qualityFade.mix (other, block);
        }
    }
    else
    {
        // Studio Mode keeps what left the low cut, to be ready for a switch.
        characterEq.process (block, &other);
        linearPhaseEq.listen (dry, other);
    }

    airExciter.process (block);
    characterGain.applyGain (block);

    juce::AudioBuffer<float> processed (block.getArrayOfWritePointers(), numChannels, numSamples);
    characterDry.mixWetSamples (processed, characterFade);
}
