#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The one way a value moves in ZORVIK: a gain, a wet share, a switch between two
    states, a filter's frequency. A new target is reached in a straight line over the
    ramp time, sample by sample, and the last step lands on it exactly, so a change
    never steps the output. Each value is worked out from the samples left to go, so
    giving, filling or skipping samples lands on the same values whatever the host's
    block size. A switch is a ramp between
    0 (off, or the state before) and 1 (on, or the state after).

    Once the value has arrived, every call is a comparison: a unit asks isSettled()
    and takes its constant path, so a glide costs nothing after it has settled. */
class Ramp
{
public:
    Ramp() = default;
    explicit Ramp (float initialValue) noexcept : current (initialValue), target (initialValue) {}

    /** Sets the ramp time. The value stays where it is; a ramp under way arrives at once. */
    void prepare (double sampleRate, double rampSeconds) noexcept;

    /** Settles at once on a value. */
    void reset (float value) noexcept;

    /** Moves from where the value is now to a new target over the ramp time. Setting
        the target it already moves to changes nothing. */
    void setTarget (float newTarget) noexcept
    {
        // Set every block by most callers: the usual call changes nothing.
        if (newTarget != target)
            startRampTo (newTarget);
    }

    /** Holds the value where it is for the next numSamples samples before it moves
        (a unit that starts from clear lines waits for them to fill first). */
    void wait (int numSamples) noexcept        { waitSamples = juce::jmax (0, numSamples); }

    float getCurrent() const noexcept          { return current; }
    float getTarget() const noexcept           { return target; }
    bool isSettled() const noexcept            { return remaining == 0; }
    bool isSettledAt (float value) const noexcept { return remaining == 0 && current == value; }
    /** How many more samples the value takes to arrive (waiting included): 0 settled. */
    int samplesToArrive() const noexcept       { return remaining == 0 ? 0 : waitSamples + remaining; }

    /** Moves the value on by one sample and returns it. */
    float getNext() noexcept
    {
        if (remaining == 0)
            return current;

        if (waitSamples > 0)
        {
            --waitSamples;
            return current;
        }

        current = target - step * (float) --remaining;
        return current;
    }

    /** Moves the value on by numSamples samples without giving them. */
    void skip (int numSamples) noexcept;

    /** The values of the next numSamples samples. */
    void fill (float* values, int numSamples) noexcept;

    /** Multiplies each sample of every channel by the moving value, then moves it on;
        every channel sees the same value at the same sample. */
    void applyGain (juce::AudioBuffer<float>& block, int startSample, int numSamples) noexcept;
    void applyGain (juce::AudioBuffer<float>& block) noexcept  { applyGain (block, 0, block.getNumSamples()); }

    /** Crossfades per sample: each channel of `after` becomes
        before + value * (after - before), the value moving on as it goes. `before` needs
        at least as many channels and samples as `after`. */
    void mix (const juce::AudioBuffer<float>& before, juce::AudioBuffer<float>& after) noexcept;

private:
    void startRampTo (float newTarget) noexcept;

    float current = 0.0f, target = 0.0f, step = 0.0f;
    int rampSamples = 1, remaining = 0, waitSamples = 0;
};
