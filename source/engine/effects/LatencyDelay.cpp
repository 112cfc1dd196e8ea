#include "LatencyDelay.h"

#include <algorithm>
#include <cstring>

void LatencyDelay::prepare (int numChannels, int delayInSamples)
{
    delay = juce::jmax (0, delayInSamples);
    lines.setSize (juce::jmax (1, numChannels), juce::jmax (1, delay));
    spareLines.setSize (lines.getNumChannels(), lines.getNumSamples());
    reset();
}

void LatencyDelay::reset() noexcept
{
    lines.clear();
    spareLines.clear();
    writePosition = 0;
}

void LatencyDelay::process (juce::AudioBuffer<float>& block) noexcept
{
    if (delay == 0)
        return;

    const auto numChannels = juce::jmin (block.getNumChannels(), lines.getNumChannels());
    const auto numSamples = block.getNumSamples();

    if (numSamples >= delay)
    {
        // A block at least as long as the delay: its last samples become the next
        // line, the rest moves later by the delay, and the old line, oldest first,
        // fills the front. Three plain copies instead of a step per sample.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* samples = block.getWritePointer (ch);
            const auto* line = lines.getReadPointer (ch);
            auto* nextLine = spareLines.getWritePointer (ch);

            std::copy (samples + numSamples - delay, samples + numSamples, nextLine);
            std::memmove (samples + delay, samples, sizeof (float) * (size_t) (numSamples - delay));
            std::copy (line + writePosition, line + delay, samples);
            std::copy (line, line + writePosition, samples + (delay - writePosition));
        }

        // Channels the block lacks keep what their lines hold, in the new order.
        for (int ch = numChannels; ch < lines.getNumChannels(); ++ch)
        {
            const auto* line = lines.getReadPointer (ch);
            auto* nextLine = spareLines.getWritePointer (ch);
            std::copy (line + writePosition, line + delay, nextLine);
            std::copy (line, line + writePosition, nextLine + (delay - writePosition));
        }

        // The next lines go back in place: a copy of a few samples per channel, where
        // swapping the two buffers would move their whole bookkeeping.
        for (int ch = 0; ch < lines.getNumChannels(); ++ch)
        {
            const auto* nextLine = spareLines.getReadPointer (ch);
            std::copy (nextLine, nextLine + delay, lines.getWritePointer (ch));
        }

        writePosition = 0;
        return;
    }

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

    if (numSamples >= delay)
    {
        // The line then holds just the block's last samples, oldest first.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* samples = block.getReadPointer (ch);
            std::copy (samples + numSamples - delay, samples + numSamples, lines.getWritePointer (ch));
        }

        writePosition = 0;
        return;
    }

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
