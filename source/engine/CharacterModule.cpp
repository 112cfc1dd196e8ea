#include "CharacterModule.h"
#include "ParameterMoves.h"

StudioModeEqualizer::Settings CharacterModule::readEqualizerSettings() const noexcept
{
    using namespace ParameterRead;
    return { index (params.characterEqCurve), value (params.characterLowGain), value (params.characterMidGain),
             value (params.characterHighGain), value (params.characterLowCut), value (params.characterHighCut) };
}

void CharacterModule::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    juce::ignoreUnused (numChannels);
    equaliser.prepare (sampleRate, maximumBlockSize, readEqualizerSettings(), isStudioMode());
    airExciter.prepare (sampleRate);
    dry.prepare (sampleRate, 2, maximumBlockSize, 0);
    rested = false;
    ParameterMoves::prepare (fade, ParameterMoves::Setting::characterSwitch, sampleRate);
    ParameterMoves::prepare (gain, ParameterMoves::Setting::characterGain, sampleRate);
}

void CharacterModule::reset() noexcept
{
    equaliser.reset (isStudioMode());
    airExciter.reset();
}

void CharacterModule::process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    equaliser.setStudioMode (isStudioMode());

    // The settings follow the parameters in every block, also while the module is off.
    equaliser.setSettings (readEqualizerSettings());
    airExciter.setAmount (value (params.characterAirGain));

    if (isOn (params.characterAirVintage) != airExciter.isVintage())
        airExciter.setVintage (isOn (params.characterAirVintage));

    equaliser.setNonRealtime (context.nonRealtime);
    context.follow (gain, ParameterRead::gain (params.characterGainDb));
    context.follow (fade, isOn (params.characterActive));

    if (fade.isSettledAt (0.0f))
    {
        equaliser.process (block, block, StudioModeEqualizer::Module::rests);
        gain.reset (gain.getTarget());
        rested = true;
        return;
    }

    // Back on after a rest: the equaliser and Air+ start clean, so nothing they held
    // from before comes out, and the fade below brings them in.
    if (rested)
    {
        equaliser.resetMinimumPhase();
        airExciter.reset();
        rested = false;
    }

    // The voice around the module, for the module's own switch and for Studio Mode's
    // delay, which brings it out as late as the equalised block.
    const auto numChannels = juce::jmin (2, block.getNumChannels());
    const auto numSamples = block.getNumSamples();
    dry.pushDrySamples (block);
    auto& moduleInput = dry.getDry();
    juce::AudioBuffer<float> voice (moduleInput.getArrayOfWritePointers(), numChannels, numSamples);

    equaliser.process (block, voice, fade.isSettled() ? StudioModeEqualizer::Module::plays
                                                      : StudioModeEqualizer::Module::switches);
    airExciter.process (block);
    gain.applyGain (block);

    juce::AudioBuffer<float> processed (block.getArrayOfWritePointers(), numChannels, numSamples);
    dry.mixWetSamples (processed, fade);
}
