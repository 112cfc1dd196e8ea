/*
 * Prepares the incoming block before the voice chain: process keeps a copy of the device's first
 * two channels for the instrument, routes the voice and instrument copies by their own modes,
 * silences non-finite samples, applies the smoothed input gain and meters the peak. mixInstrument
 * later adds the instrument channel into the block from that copy, pushing its current parameter
 * values first, so it uses what the last process call stored.
 */
#include "InputStage.h"
#include "ParameterMoves.h"
#include "effects/SignalChecks.h"

namespace
{
    /** The standalone's routing of the device's first two input channels (InputChannelMode). */
    void routeInputChannels (juce::AudioBuffer<float>& block, int mode, int numSamples) noexcept
    {
        auto* left  = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);

        // Modes 0 and 1 copy left or right to both sides, 2 averages them, 3 silences both, and
        // any other value leaves the channels as they are.
        switch (mode)
        {
            case 0: juce::FloatVectorOperations::copy (right, left, numSamples); break;
            case 1: juce::FloatVectorOperations::copy (left, right, numSamples); break;
            case 2:
                // Averaging example: left 0.4 and right 0.2 give 0.3 on both sides.
                juce::FloatVectorOperations::add (left, right, numSamples);
                juce::FloatVectorOperations::multiply (left, 0.5f, numSamples);
                juce::FloatVectorOperations::copy (right, left, numSamples);
                break;
            case 3:
                juce::FloatVectorOperations::clear (left, numSamples);
                juce::FloatVectorOperations::clear (right, numSamples);
                break;
            default: break;
        }
    }

    /** Replaces every NaN or infinite sample by silence, so a single bad sample from
        the host or the device can never reach a filter's or a line's state. */
    void replaceNonFiniteSamples (juce::AudioBuffer<float>& block) noexcept
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            signalChecks::keepFinite (block.getReadPointer (ch), block.getWritePointer (ch), block.getNumSamples());
    }
} // namespace

void InputStage::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    juce::ignoreUnused (numChannels);
    ParameterMoves::prepare (gain, ParameterMoves::Setting::inputGain, sampleRate);
    // Always two channels of maximumBlockSize samples, because process copies exactly two channels
    // of each block into it.
    instrumentInput.setSize (2, maximumBlockSize, false, true, true);
    instrumentChannel.prepare (sampleRate, maximumBlockSize);
}

void InputStage::reset() noexcept
{
    instrumentChannel.reset();
}

void InputStage::process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    const auto numSamples = block.getNumSamples();

    // The instrument keeps its own copy of the device's first two channels before the
    // voice's routing rewrites them.
    if (routesDevice && block.getNumChannels() >= 2)
    {
        for (int ch = 0; ch < 2; ++ch)
            instrumentInput.copyFrom (ch, 0, block, ch, 0, numSamples);

        routeInputChannels (block, voiceInput.load (std::memory_order_relaxed), numSamples);
        routeInputChannels (instrumentInput, instrumentInputSource.load (std::memory_order_relaxed), numSamples);
        // The block's own cleaning below never touches this separate copy, so it is cleaned here.
        replaceNonFiniteSamples (instrumentInput);
    }

    replaceNonFiniteSamples (block);

    // The gain follows its parameter only after cleaning, so it never multiplies a NaN, and the
    // meter reads the level after that gain.
    context.follow (gain, ParameterRead::gain (params.globalInputGainDb));
    gain.applyGain (block);
    meter.measure (PeakMeter::peakMagnitude (block));
}

void InputStage::mixInstrument (juce::AudioBuffer<float>& block) noexcept
{
    using namespace ParameterRead;

    // Without device routing the copy is never filled, so nothing is mixed.
    if (! routesDevice || instrumentInput.getNumChannels() < 2)
        return;

    instrumentChannel.setEnabled (isOnAbove (params.instrumentOn));
    instrumentChannel.setCategory (index (params.instrumentEqCategory));

    for (int band = 0; band < (int) params.instrumentEqBandGain.size(); ++band)
        instrumentChannel.setBandGain (band, value (params.instrumentEqBandGain[(size_t) band]));

    instrumentChannel.setMix (value (params.instrumentReverbMix));
    instrumentChannel.setVolumeDb (value (params.instrumentVolume));
    instrumentChannel.setRoomSize (value (params.instrumentReverbRoomSize));
    instrumentChannel.setDamping (value (params.instrumentReverbDamping));
    instrumentChannel.setTonalShape (value (params.instrumentReverbTonalShape));

    instrumentChannel.process (block, instrumentInput, block);
}
