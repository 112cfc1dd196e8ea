#pragma once

#include "DryWetCrossfade.h"

/** The host's bypass switch. The input of every block is kept, so that while bypassed
    the output is the input exactly as late as the processed audio, by the latency the
    plug-in reports; each change of the switch crossfades between the processed audio
    and that delayed input. When the latency changes (Studio Mode), the delayed input
    moves to the new delay without a jump. The processing itself keeps running all the
    while, so coming back from bypass meets a chain that is already in step. */
class HostBypass
{
public:
    /** Allocates the line for delays of up to maximumDelay samples with blocks of up to
        maximumBlockSize samples (two channels), clears it and settles at processing.
        A change of delay moves over delayFadeSeconds. */
    void prepare (double sampleRate, int maximumDelay, int maximumBlockSize, double delayFadeSeconds);
    void reset() noexcept;

    void setBypassed (bool shouldBeBypassed) noexcept   { processedShare.setTarget (shouldBeBypassed ? 0.0f : 1.0f); }

    /** How late the bypassed input comes out; set it before pushing the block. */
    void setDelay (int samples) noexcept                { input.setWetLatency (samples); }

    /** Keeps the block's first two channels as the input to come out later; call it
        with each block before the block is processed. */
    void pushInput (const juce::AudioBuffer<float>& block) noexcept   { input.pushDrySamples (block); }

    /** Turns the processed block (the one last pushed) into the output: itself while
        processing, the delayed input while bypassed, a crossfade between the two while
        switching. */
    void process (juce::AudioBuffer<float>& processed) noexcept      { input.mixWetSamples (processed, processedShare); }

    /** How long switching the bypass takes. */
    static constexpr double fadeSeconds = 0.01;

private:

    DryWetCrossfade input;
    Ramp processedShare { 1.0f };   // 1 processing, 0 bypassed
};
