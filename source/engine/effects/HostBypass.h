#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "SwitchFade.h"

/** The host's bypass switch. The input of every block is kept in a line, so that while
    bypassed the output is the input exactly as late as the processed audio, by the
    latency the plug-in reports; each change of the switch crossfades between the
    processed audio and that delayed input. The processing itself keeps running all the
    while, so coming back from bypass meets a chain that is already in step. */
class HostBypass
{
public:
    /** Allocates the line for delays of up to maximumDelay samples with blocks of up to
        maximumBlockSize samples (two channels), clears it and settles at processing. */
    void prepare (double sampleRate, int maximumDelay, int maximumBlockSize);
    void reset() noexcept;

    void setBypassed (bool shouldBeBypassed) noexcept   { fade.setTarget (shouldBeBypassed); }

    /** Keeps the block's first two channels as the input to come out later; call it
        with each block before the block is processed. */
    void pushInput (const juce::AudioBuffer<float>& block) noexcept;

    /** Turns the processed block (the one last pushed) into the output: itself while
        processing, the input `delay` samples back while bypassed, a crossfade between
        the two while switching. */
    void process (juce::AudioBuffer<float>& processed, int delay) noexcept;

private:
    static constexpr double fadeSeconds = 0.01;

    juce::AudioBuffer<float> line;
    juce::AudioBuffer<float> delayedInput;   // scratch: the delayed input of one block
    int writePosition = 0;
    int blockStart = 0;
    SwitchFade fade;   // 0 processing, 1 bypassed
};
