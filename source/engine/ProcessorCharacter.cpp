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

    // The settings follow the parameters in every block, also while the module is off.
    if (updateCharacterEq() && studioMode)
        linearPhaseEq.markDirty();

    airExciter.setAmount (value (params.characterAirGain));

    if (isOn (params.characterAirVintage) != airExciter.isVintage())
        airExciter.setVintage (isOn (params.characterAirVintage));

    linearPhaseEq.setActive (studioMode);

    if (! isOn (params.characterActive))
    {
        // Studio Mode keeps its delay while the module is off, so the latency the host
        // compensates stays true and switching the module never shifts the timing.
        if (studioMode)
            linearPhaseEq.processBypassed (block);

        return;
    }

    if (studioMode)
        linearPhaseEq.process (block);
    else
        characterEq.process (block);

    airExciter.process (block);
    block.applyGain (gain (params.characterGainDb));
}
