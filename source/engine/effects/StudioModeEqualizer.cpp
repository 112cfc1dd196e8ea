#include "StudioModeEqualizer.h"
#include "SendMix.h"
#include "../ParameterMoves.h"

void StudioModeEqualizer::prepare (double sampleRate, int maximumBlockSize, const Settings& settings, bool studioMode)
{
    // The equaliser already follows the settings, so the first linear-phase design is
    // the one that will play.
    minimumPhase.prepare (sampleRate);
    applySettings (settings);
    ParameterMoves::prepare (studioShare, ParameterMoves::Setting::studioMode, sampleRate);
    studioShare.reset (studioMode ? 1.0f : 0.0f);
    normalPath.setSize (2, maximumBlockSize, false, true, false);
    normalVoice.setSize (2, maximumBlockSize, false, true, false);
    linearPhase.prepare (minimumPhase, sampleRate, maximumBlockSize);
}

void StudioModeEqualizer::reset (bool studioMode) noexcept
{
    minimumPhase.reset();
    linearPhase.reset();
    studioShare.reset (studioMode ? 1.0f : 0.0f);
}

void StudioModeEqualizer::setStudioMode (bool studioMode) noexcept
{
    const auto share = studioMode ? 1.0f : 0.0f;

    if (share == studioShare.getTarget())
        return;

    if (studioMode && studioShare.isSettledAt (0.0f))
        linearPhase.start();

    if (! studioMode && studioShare.isSettledAt (1.0f))
        linearPhase.handOver();

    studioShare.setTarget (share);
}

bool StudioModeEqualizer::applySettings (const Settings& settings) noexcept
{
    // Every setter runs, so each filter follows its own setting.
    auto changed = minimumPhase.setCurve (settings.curve);
    changed = minimumPhase.setLowGain (settings.lowGain) || changed;
    changed = minimumPhase.setMidGain (settings.midGain) || changed;
    changed = minimumPhase.setHighGain (settings.highGain) || changed;
    changed = minimumPhase.setLowCut (settings.lowCut) || changed;
    changed = minimumPhase.setHighCut (settings.highCut) || changed;
    return changed;
}

void StudioModeEqualizer::setSettings (const Settings& settings) noexcept
{
    if (applySettings (settings) && ! studioShare.isSettledAt (0.0f))
        linearPhase.markDirty();
}

void StudioModeEqualizer::process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& voice, Module module) noexcept
{
    const auto numChannels = juce::jmin (2, block.getNumChannels());
    const auto numSamples = block.getNumSamples();
    const auto studioHeard = ! studioShare.isSettledAt (0.0f);
    const auto switching = ! studioShare.isSettled();
    auto normal = SendMix::viewOf (normalPath, block);

    if (! studioHeard)
    {
        // Studio Mode keeps the module's voice and what left the low cut, to be ready
        // for a switch.
        if (module == Module::rests)
        {
            linearPhase.listen (block, block);
        }
        else
        {
            minimumPhase.process (block, &normal);
            linearPhase.listen (voice, normal);
        }

        return;
    }

    if (module == Module::rests)
    {
        // Only the delay, the FIR running on beside it; the normal path is the voice
        // as it comes.
        if (switching)
            for (int ch = 0; ch < numChannels; ++ch)
                normal.copyFrom (ch, 0, block, ch, 0, numSamples);

        linearPhase.processBypassed (block);

        if (switching)
            studioShare.mix (normal, block);

        return;
    }

    minimumPhase.processLowCut (block);

    // The normal path runs beside Studio Mode's while the quality switches, and so does
    // the normal path's module voice, which the normal path does not delay.
    auto normalModuleVoice = SendMix::viewOf (normalVoice, block);
    const auto voiceHeard = module == Module::switches;

    if (switching)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            normal.copyFrom (ch, 0, block, ch, 0, numSamples);

        minimumPhase.processShaping (normal);

        if (voiceHeard)
            for (int ch = 0; ch < numChannels; ++ch)
                normalModuleVoice.copyFrom (ch, 0, voice, ch, 0, numSamples);
    }

    if (voiceHeard)
        linearPhase.process (block, voice);
    else
        linearPhase.processKeepingDry (block, voice);

    if (! switching)
        return;

    // One fade over the equalised block and, while the module switches, its voice: each
    // channel takes the same share at the same sample.
    float* normalChannels[4] {};
    float* studioChannels[4] {};
    auto numFaded = 0;

    for (int ch = 0; ch < numChannels; ++ch, ++numFaded)
    {
        normalChannels[numFaded] = normal.getWritePointer (ch);
        studioChannels[numFaded] = block.getWritePointer (ch);
    }

    if (voiceHeard)
    {
        for (int ch = 0; ch < numChannels; ++ch, ++numFaded)
        {
            normalChannels[numFaded] = normalModuleVoice.getWritePointer (ch);
            studioChannels[numFaded] = voice.getWritePointer (ch);
        }
    }

    const juce::AudioBuffer<float> normalPaths (normalChannels, numFaded, numSamples);
    juce::AudioBuffer<float> studioPaths (studioChannels, numFaded, numSamples);
    studioShare.mix (normalPaths, studioPaths);
}
