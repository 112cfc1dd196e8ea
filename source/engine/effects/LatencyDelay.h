#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A plain delay of a whole number of samples per channel. It stands in for the
    oversampler while the Control module is off, so the audio is late by the same
    amount in every module state and the latency the host compensates stays true. */
class LatencyDelay
{
public:
    /** Allocates the lines for the given channel count and delay, and clears them. */
    void prepare (int numChannels, int delayInSamples);
    void reset() noexcept;

    int getDelayInSamples() const noexcept { return delay; }

    /** Delays the block's first channels in place (as many as were prepared). */
    void process (juce::AudioBuffer<float>& block) noexcept;

    /** Feeds the block into the lines without changing it, so the lines hold the
        recent input whenever the delay takes over from the oversampler. */
    void push (const juce::AudioBuffer<float>& block) noexcept;

private:
    /** The line's samples, oldest first: the delay's worth, from the write position on. */
    void copyOldestFirst (const float* line, float* destination) const noexcept;
    /** For a block at least as long as the delay: its last samples become the lines
        of its first numChannels channels. */
    void keepBlockEnd (const juce::AudioBuffer<float>& block, int numChannels) noexcept;
    /** For a block shorter than the delay: calls exchange (channel, offset in the block,
        position in the line, length) for each piece of each channel, the pieces running
        through the line from the write position, then moves the write position on. */
    template <typename Exchange>
    void walkShortBlock (int numChannels, int numSamples, Exchange&& exchange) noexcept;

    juce::AudioBuffer<float> lines;
    juce::AudioBuffer<float> spareLines;   // the old lines, while a block is being delayed
    int delay = 0;
    int writePosition = 0;
};
