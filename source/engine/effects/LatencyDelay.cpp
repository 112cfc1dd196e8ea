#include "LatencyDelay.h"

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

        for (int i = 0; i < numSamples; ++i)
        {
            std::swap (samples[i], line[position]);

            if (++position == delay)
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

        for (int i = 0; i < numSamples; ++i)
        {
            line[position] = samples[i];

            if (++position == delay)
                position = 0;
        }
    }

    writePosition = (writePosition + numSamples) % delay;
}
