#include "ControlModule.h"
#include "ParameterMoves.h"

void ControlModule::prepare (double sampleRate, int maximumBlockSizeToUse, int numChannels)
{
    juce::ignoreUnused (numChannels);
    maximumBlockSize = maximumBlockSizeToUse;

    gate.prepare (2.0 * sampleRate);
    compressor.prepare (2.0 * sampleRate);
    deEsser.prepare (2.0 * sampleRate);
    // The dry line keeps as much input as primes the oversampler.
    dry.prepare (sampleRate, 2, maximumBlockSize, historyLength);
    dry.setWetLatency (getLatencySamples());
    monoDelay.prepare (1, getLatencySamples());
    idleOutput.setSize (2, maximumBlockSize, false, true, false);
    history.setSize (2, historyLength, false, true, false);
    oversampler.initProcessing ((size_t) maximumBlockSize);

    ParameterMoves::prepare (fade, ParameterMoves::Setting::controlSwitch, sampleRate);
    ParameterMoves::prepare (gain, ParameterMoves::Setting::controlGain, sampleRate);
}

void ControlModule::reset() noexcept
{
    oversampler.reset();
    gate.reset();
    compressor.reset();
    deEsser.reset();
    dry.reset();
    monoDelay.reset();
}

void ControlModule::process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    // The settings follow the parameters whether the module is on or off.
    gate.setAmount (value (params.controlGateAmount));
    compressor.setCurve (juce::jlimit (0, MacroCompressor::numCurves - 1, index (params.controlCompressorCurve)));
    compressor.setMacro (value (params.controlCompressorMacro));
    compressor.setColor (value (params.controlColorAmount));
    deEsser.setAmount (value (params.controlDeesserAmount));
    deEsser.setFrequency (value (params.controlDeesserFreq));
    deEsser.setListen (isOnAbove (params.controlDeesserListen));

    const auto active = isOn (params.controlActive);
    const auto gainTarget = ParameterRead::gain (params.controlGainDb);
    context.follow (fade, active);

    if (block.getNumChannels() < 2)
    {
        // A mono block runs at the host rate, its second input a copy of itself, and
        // takes the same whole-sample delay as a stereo one.
        if (active)
        {
            auto* mono = block.getWritePointer (0);

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                auto copy = mono[i];
                gate.processSample (mono[i], copy);
                compressor.processSample (mono[i], copy);
            }

            deEsser.process (block);
        }

        monoDelay.process (block);
        context.follow (gain, gainTarget);

        if (active)
            gain.applyGain (block);
        else
            gain.reset (gain.getTarget());

        fade.reset (active ? 1.0f : 0.0f);
        return;
    }

    // The voice around the module, as late as the oversampler makes it: heard while
    // the module is off, and crossfaded with the processed voice while it switches, so
    // switching never moves the audio in time or steps.
    dry.pushDrySamples (block);

    if (fade.isSettledAt (0.0f))
    {
        // Off: the units stay as they were. When the module comes back the oversampler
        // first runs over the input the dry line holds, so its filters hold the recent
        // past without running all the while.
        gain.reset (gainTarget);
    }
    else
    {
        // Back on after a rest: the units start clean, so nothing they held from
        // before the rest comes out.
        if (active && fade.getCurrent() <= 0.0f)
        {
            gate.reset();
            compressor.reset();
            deEsser.reset();
            primeOversampler();
        }

        processUnits (block, gainTarget, context);
    }

    juce::AudioBuffer<float> stereo (block.getArrayOfWritePointers(), 2, block.getNumSamples());
    dry.mixWetSamples (stereo, fade);
}

void ControlModule::primeOversampler() noexcept
{
    dry.copyPushedBefore (history);

    // The filters' memory of what came before dies away well within the kept input,
    // so running over it leaves them as if they had run all along.
    oversampler.reset();

    for (int start = 0; start < historyLength; start += maximumBlockSize)
    {
        const auto length = (size_t) juce::jmin (maximumBlockSize, historyLength - start);
        auto past = juce::dsp::AudioBlock<float> (history).getSubBlock ((size_t) start, length);
        auto scratch = juce::dsp::AudioBlock<float> (idleOutput).getSubsetChannelBlock (0, 2).getSubBlock (0, length);
        oversampler.processSamplesUp (past);
        oversampler.processSamplesDown (scratch);
    }
}

void ControlModule::processUnits (juce::AudioBuffer<float>& block, float gainTarget, const BlockContext& context) noexcept
{
    auto stereo = juce::dsp::AudioBlock<float> (block).getSubsetChannelBlock (0, 2);
    auto upsampled = oversampler.processSamplesUp (stereo);
    auto* left  = upsampled.getChannelPointer (0);
    auto* right = upsampled.getChannelPointer (1);
    const auto numUpsampled = (int) upsampled.getNumSamples();

    // Each unit is causal, so the gate over the block and then the compressor over it
    // is the same as the two sample by sample.
    gate.process (left, right, numUpsampled);
    compressor.process (left, right, numUpsampled);

    float* const channels[] = { left, right };
    juce::AudioBuffer<float> upsampledBuffer (channels, 2, numUpsampled);
    deEsser.process (upsampledBuffer);

    oversampler.processSamplesDown (stereo);
    context.follow (gain, gainTarget);
    gain.applyGain (block);
}
