#include "HostBypass.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    void keepFinite (const float* input, float* output, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = std::abs (input[i]) <= std::numeric_limits<float>::max() ? input[i] : 0.0f;
    }
} // namespace

void HostBypass::prepare (double sampleRate, int maximumDelay, int maximumBlockSize)
{
    line.setSize (2, juce::jmax (1, maximumDelay) + juce::jmax (1, maximumBlockSize));
    delayedInput.setSize (2, juce::jmax (1, maximumBlockSize));
    fade.prepare (sampleRate, fadeSeconds);
    reset();
}

void HostBypass::reset() noexcept
{
    line.clear();
    writePosition = 0;
    blockStart = 0;
    fade.reset (fade.getTarget());
}

void HostBypass::pushInput (const juce::AudioBuffer<float>& block) noexcept
{
    if (block.getNumChannels() == 0)
        return;

    const auto length = line.getNumSamples();
    const auto numSamples = juce::jmin (block.getNumSamples(), length);
    blockStart = writePosition;

    // The block lands in at most two runs of the line (before and after it wraps), each
    // a plain loop that runs several samples at a time.
    const auto first = juce::jmin (numSamples, length - writePosition);

    for (int ch = 0; ch < line.getNumChannels(); ++ch)
    {
        // A mono block feeds both sides. A sample that is not a finite number is kept
        // as silence, as the chain itself takes it.
        const auto* input = block.getReadPointer (juce::jmin (ch, block.getNumChannels() - 1));
        auto* samples = line.getWritePointer (ch);
        keepFinite (input, samples + writePosition, first);
        keepFinite (input + first, samples, numSamples - first);
    }

    writePosition = (writePosition + numSamples) % length;
}

void HostBypass::process (juce::AudioBuffer<float>& processed, int delay) noexcept
{
    if (fade.isSettledOff())
        return;

    const auto length = line.getNumSamples();
    const auto numSamples = juce::jmin (processed.getNumSamples(), delayedInput.getNumSamples());
    const auto numChannels = juce::jmin (processed.getNumChannels(), line.getNumChannels());
    const auto readStart = ((blockStart - juce::jlimit (0, length - numSamples, delay)) % length + length) % length;

    juce::AudioBuffer<float> delayed (delayedInput.getArrayOfWritePointers(), numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* input = line.getReadPointer (ch);
        auto* output = delayed.getWritePointer (ch);
        const auto first = juce::jmin (numSamples, length - readStart);

        std::copy (input + readStart, input + readStart + first, output);
        std::copy (input, input + (numSamples - first), output + first);
    }

    fade.mix (processed, delayed);

    for (int ch = 0; ch < numChannels; ++ch)
        processed.copyFrom (ch, 0, delayed, ch, 0, numSamples);
}
