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

void LatencyDelay::copyOldestFirst (const float* line, float* destination) const noexcept
{
    std::copy (line + writePosition, line + delay, destination);
    std::copy (line, line + writePosition, destination + (delay - writePosition));
}

void LatencyDelay::keepBlockEnd (const juce::AudioBuffer<float>& block, int numChannels) noexcept
{
    // The lines then hold just the block's last samples, oldest first.
    const auto numSamples = block.getNumSamples();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = block.getReadPointer (ch);
        std::copy (samples + numSamples - delay, samples + numSamples, lines.getWritePointer (ch));
    }

    writePosition = 0;
}

template <typename Exchange>
void LatencyDelay::walkShortBlock (int numChannels, int numSamples, Exchange&& exchange) noexcept
{
    // In pieces that end where the line wraps.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int done = 0, position = writePosition; done < numSamples;)
        {
            const auto piece = juce::jmin (numSamples - done, delay - position);
            exchange (ch, done, position, piece);
            done += piece;
            position = position + piece < delay ? position + piece : 0;
        }
    }

    writePosition = (writePosition + numSamples) % delay;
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
        // A block at least as long as the delay: the old lines, oldest first, are put
        // aside and the block's last samples become the next lines; the rest of the
        // block moves later by the delay and what was put aside fills its front. Plain
        // copies instead of a step per sample.
        for (int ch = 0; ch < lines.getNumChannels(); ++ch)
            copyOldestFirst (lines.getReadPointer (ch), spareLines.getWritePointer (ch));

        keepBlockEnd (block, numChannels);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* samples = block.getWritePointer (ch);
            const auto* oldLine = spareLines.getReadPointer (ch);
            std::memmove (samples + delay, samples, sizeof (float) * (size_t) (numSamples - delay));
            std::copy (oldLine, oldLine + delay, samples);
        }

        // Channels the block lacks keep what their lines hold, in the new order.
        for (int ch = numChannels; ch < lines.getNumChannels(); ++ch)
        {
            const auto* oldLine = spareLines.getReadPointer (ch);
            std::copy (oldLine, oldLine + delay, lines.getWritePointer (ch));
        }

        return;
    }

    // Each piece a plain exchange of two runs.
    walkShortBlock (numChannels, numSamples, [this, &block] (int ch, int offset, int position, int length)
    {
        auto* samples = block.getWritePointer (ch, offset);
        std::swap_ranges (samples, samples + length, lines.getWritePointer (ch) + position);
    });
}

void LatencyDelay::push (const juce::AudioBuffer<float>& block) noexcept
{
    if (delay == 0)
        return;

    const auto numChannels = juce::jmin (block.getNumChannels(), lines.getNumChannels());
    const auto numSamples = block.getNumSamples();

    if (numSamples >= delay)
    {
        keepBlockEnd (block, numChannels);
        return;
    }

    walkShortBlock (numChannels, numSamples, [this, &block] (int ch, int offset, int position, int length)
    {
        const auto* samples = block.getReadPointer (ch, offset);
        std::copy (samples, samples + length, lines.getWritePointer (ch) + position);
    });
}
