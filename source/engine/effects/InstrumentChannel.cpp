/*
 * Runs an instrument signal beside the voice: it is ducked by the voice's level, shaped by the
 * equaliser bands of the chosen category, and copied into a send that the reverb processes; the
 * dry and reverberated signals are then both added into the output at gains set by mix and volume.
 * prepare() must come first, since it sizes the send buffer that caps each block's length.
 */
#include "InstrumentChannel.h"

#include "InstrumentEqCategories.h"

#include <cmath>

void InstrumentChannel::prepare (double sampleRate, int maxBlockSize)
{
    ducker.prepare (sampleRate);
    ducker.setAmount (duckingPercent);

    equaliser.prepare (sampleRate);
    applyCategory();

    reverb.prepare (sampleRate);
    reverb.setRoomSize (0.5f);
    reverb.setDamping (0.5f);
    reverb.setWidth (1.0f);
    reverb.setTone (0.0f, 0.0f);

    reverbSend.setSize (2, juce::jmax (1, maxBlockSize), false, true, false);

    reset();
}

void InstrumentChannel::reset()
{
    ducker.reset();
    equaliser.reset();
    reverb.reset();
}

void InstrumentChannel::setCategory (int newCategory)
{
    // Any index outside the table lands on the nearest end, and the same category again returns
    // early, leaving the equaliser as it is.
    const auto lastCategory = (int) getInstrumentEqCategories().size() - 1;
    const auto clamped = juce::jlimit (0, lastCategory, newCategory);

    if (clamped == category)
        return;

    category = clamped;
    applyCategory();
}

void InstrumentChannel::applyCategory()
{
    const auto& bands = getInstrumentEqCategories()[(size_t) category].bands;

    // Slots past the category's band count keep their settings and gain, unused.
    for (int b = 0; b < InstrumentEqBands::numBands; ++b)
    {
        const auto inUse = b < (int) bands.size();
        equaliser.setBandEnabled (b, inUse);

        if (inUse)
        {
            const auto& spec = bands[(size_t) b];
            equaliser.setBand (b, spec.frequency, spec.q, spec.type);
        }
    }
}

void InstrumentChannel::setMix (float percent) noexcept
{
    // A non-finite value gives an all-dry mix; 150 clamps to 1, 25 gives 0.25.
    mix = std::isfinite (percent) ? juce::jlimit (0.0f, 100.0f, percent) / 100.0f : 0.0f;
}

void InstrumentChannel::setVolumeDb (float decibels) noexcept
{
    // Capped at +24 dB (a gain near 15.85); -100 dB or less, and NaN, give silence.
    volume = decibels > -100.0f ? std::pow (10.0f, juce::jmin (decibels, 24.0f) / 20.0f) : 0.0f;
}

void InstrumentChannel::process (const juce::AudioBuffer<float>& voice,
                                 juce::AudioBuffer<float>& instrument,
                                 juce::AudioBuffer<float>& output)
{
    if (! enabled)
        return;

    // Everything covers the voice block's samples only, however long the other buffers are.
    const auto numSamples = juce::jmin (voice.getNumSamples(), instrument.getNumSamples(),
                                        output.getNumSamples(), reverbSend.getNumSamples());
    const auto instrumentChannels = juce::jmin (2, instrument.getNumChannels());

    if (numSamples <= 0 || instrumentChannels <= 0)
        return;

    // Views of the current block's length; they borrow the channel pointers, no allocation.
    juce::AudioBuffer<float> dry (instrument.getArrayOfWritePointers(), instrumentChannels, numSamples);
    juce::AudioBuffer<float> send (reverbSend.getArrayOfWritePointers(), instrumentChannels, numSamples);

    // The ducker and equaliser work in place, so the instrument buffer itself ends up ducked and
    // equalised.
    ducker.process (voice, dry);
    equaliser.process (dry);

    for (int ch = 0; ch < instrumentChannels; ++ch)
        send.copyFrom (ch, 0, dry, ch, 0, numSamples);

    reverb.process (send);

    // The two gains share the volume: mix 0.3 at unity volume adds dry at 0.7 and reverb at 0.3.
    const auto dryGain = (1.0f - mix) * volume;
    const auto wetGain = mix * volume;

    // Added on top of the output's contents; an output with one channel takes only the left.
    for (int ch = 0; ch < juce::jmin (output.getNumChannels(), instrumentChannels); ++ch)
    {
        output.addFrom (ch, 0, dry, ch, 0, numSamples, dryGain);
        output.addFrom (ch, 0, send, ch, 0, numSamples, wetGain);
    }
}
