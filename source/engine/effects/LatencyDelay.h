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
    juce::AudioBuffer<float> lines;
    juce::AudioBuffer<float> spareLines;   // the next lines, while a block is being delayed
    int delay = 0;
    int writePosition = 0;
};
