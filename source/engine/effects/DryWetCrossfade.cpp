#include "DryWetCrossfade.h"
#include "SignalChecks.h"

#include <algorithm>
#include <utility>

void DryWetCrossfade::prepare (double sampleRate, int numChannels, int maximumBlockSize, int maximumLatency,
                               double latencyFadeSeconds)
{
    const auto channels = juce::jmax (1, numChannels);
    const auto blockSize = juce::jmax (1, maximumBlockSize);
    dryScratch.setSize (channels, blockSize);
    // Without a latency the block is kept straight where it is read.
    direct = maximumLatency <= 0;
    line.setSize (channels, direct ? 0 : maximumLatency + blockSize);
    otherScratch.setSize (channels, latencyFadeSeconds > 0.0 ? blockSize : 0);
    latency.prepare (sampleRate, latencyFadeSeconds);
    latency.land (0);
    reset();
}

void DryWetCrossfade::reset() noexcept
{
    line.clear();
    dryScratch.clear();
    writePosition = blockStart = blockLength = 0;
    latency.land (latency.getWanted());
    dryRead = true;
    holdsAudio = false;
}

void DryWetCrossfade::setWetLatency (int samples) noexcept
{
    const auto wanted = direct ? 0 : juce::jlimit (0, line.getNumSamples() - dryScratch.getNumSamples(), samples);

    // Without a fade time, or before anything was kept, the new delay holds at once.
    if (otherScratch.getNumSamples() == 0 || ! holdsAudio)
        latency.land (wanted);
    else
        latency.setWanted (wanted);
}

void DryWetCrossfade::pushDrySamples (const juce::AudioBuffer<float>& block) noexcept
{
    // The last block's dry signal was never asked for: its part of a latency fade passes.
    if (! dryRead)
        latency.getOldShare().skip (blockLength);

    latency.follow();

    const auto length = line.getNumSamples();
    blockLength = juce::jmin (block.getNumSamples(), dryScratch.getNumSamples());
    blockStart = writePosition;
    dryRead = false;
    holdsAudio = true;

    if (block.getNumChannels() == 0)
        return;

    if (direct)
    {
        for (int ch = 0; ch < dryScratch.getNumChannels(); ++ch)
            signalChecks::keepFinite (block.getReadPointer (juce::jmin (ch, block.getNumChannels() - 1)),
                        dryScratch.getWritePointer (ch), blockLength);

        return;
    }

    // The block lands in at most two runs of the line (before and after it wraps).
    const auto first = juce::jmin (blockLength, length - writePosition);

    for (int ch = 0; ch < line.getNumChannels(); ++ch)
    {
        const auto* input = block.getReadPointer (juce::jmin (ch, block.getNumChannels() - 1));
        auto* samples = line.getWritePointer (ch);
        signalChecks::keepFinite (input, samples + writePosition, first);
        signalChecks::keepFinite (input + first, samples, blockLength - first);
    }

    writePosition = (writePosition + blockLength) % length;
}

void DryWetCrossfade::readLine (juce::AudioBuffer<float>& into, int delay) const noexcept
{
    copyRun (into, blockStart - delay, juce::jmin (blockLength, into.getNumSamples()));
}

void DryWetCrossfade::copyPushedBefore (juce::AudioBuffer<float>& into) const noexcept
{
    const auto numSamples = juce::jmin (into.getNumSamples(), line.getNumSamples() - dryScratch.getNumSamples());
    copyRun (into, blockStart - numSamples, numSamples);
}

void DryWetCrossfade::copyRun (juce::AudioBuffer<float>& into, int start, int numSamples) const noexcept
{
    // The run lies in at most two pieces of the line (before and after it wraps).
    const auto length = line.getNumSamples();

    if (numSamples <= 0 || length == 0)
        return;

    const auto readStart = (start % length + length) % length;
    const auto first = juce::jmin (numSamples, length - readStart);

    for (int ch = 0; ch < juce::jmin (into.getNumChannels(), line.getNumChannels()); ++ch)
    {
        const auto* input = line.getReadPointer (ch);
        auto* output = into.getWritePointer (ch);
        std::copy (input + readStart, input + readStart + first, output);
        std::copy (input, input + (numSamples - first), output + first);
    }
}

void DryWetCrossfade::readDry() noexcept
{
    dry = juce::AudioBuffer<float> (dryScratch.getArrayOfWritePointers(), dryScratch.getNumChannels(), blockLength);

    if (dryRead)
        return;

    dryRead = true;

    if (direct)
        return;

    readLine (dry, latency.getDelay());

    if (! latency.isFading())
        return;

    // The old read position's share moves to 0, where the mix is the new one exactly.
    juce::AudioBuffer<float> old (otherScratch.getArrayOfWritePointers(), otherScratch.getNumChannels(), blockLength);
    readLine (old, latency.getFromDelay());
    latency.getOldShare().mix (dry, old);
    dry = std::move (old);
}

juce::AudioBuffer<float>& DryWetCrossfade::getDry() noexcept
{
    readDry();
    return dry;
}

void DryWetCrossfade::mixWetSamples (juce::AudioBuffer<float>& wet, Ramp& wetShare) noexcept
{
    if (wetShare.isSettledAt (1.0f))
        return;

    // Only the dry signal is heard: it is read from the line straight into the block.
    if (wetShare.isSettledAt (0.0f) && ! direct && ! dryRead && ! latency.isFading())
    {
        juce::AudioBuffer<float> into (wet.getArrayOfWritePointers(), juce::jmin (wet.getNumChannels(), line.getNumChannels()),
                                       juce::jmin (wet.getNumSamples(), blockLength));
        readLine (into, latency.getDelay());
        return;
    }

    readDry();
    const auto numChannels = juce::jmin (wet.getNumChannels(), dry.getNumChannels());
    juce::AudioBuffer<float> mixed (wet.getArrayOfWritePointers(), numChannels, juce::jmin (wet.getNumSamples(), blockLength));
    wetShare.mix (dry, mixed);
}
