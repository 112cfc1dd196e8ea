#include "LatencyDelay.h"

#include <algorithm>

void LatencyDelay::prepare (int numChannels, int delayInSamples)
{
    delay = juce::jmax (0, delayInSamples);
    lines.setSize (juce::jmax (1, numChannels), juce::jmax (1, delay));
    reset();
}

void LatencyDelay::reset() noexcept
{
    lines.clear();
    writePosition = 0;
}

void LatencyDelay::process (juce::AudioBuffer<float>& block) noexcept
{
    if (delay == 0)
        return;

    const auto numChannels = juce::jmin (block.getNumChannels(), lines.getNumChannels());
    const auto numSamples = block.getNumSamples();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getWritePointer (ch);
        auto* line = lines.getWritePointer (ch);
        auto position = writePosition;

        // In pieces that end where the line wraps, each a plain exchange of two runs.
        for (int done = 0; done < numSamples;)
        {
            const auto piece = juce::jmin (numSamples - done, delay - position);
            std::swap_ranges (samples + done, samples + done + piece, line + position);
            done += piece;
            position += piece;

            if (position == delay)
                position = 0;
        }
    }

    writePosition = (writePosition + numSamples) % delay;
}

void LatencyDelay::push (const juce::AudioBuffer<float>& block) noexcept
{
    if (delay == 0)
        return;

    const auto numChannels = juce::jmin (block.getNumChannels(), lines.getNumChannels());
    const auto numSamples = block.getNumSamples();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = block.getReadPointer (ch);
        auto* line = lines.getWritePointer (ch);
        auto position = writePosition;

        for (int done = 0; done < numSamples;)
        {
            const auto piece = juce::jmin (numSamples - done, delay - position);
            std::copy (samples + done, samples + done + piece, line + position);
            done += piece;
            position += piece;

            if (position == delay)
                position = 0;
        }
    }

    writePosition = (writePosition + numSamples) % delay;
}
