#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The share of a unit's new state while it switches. The share moves in a straight
    line, sample by sample, between 0 (off, or the state before) and 1 (on, or the state
    after) over a fixed time, so a switch, a type change or a mute never steps. Every
    channel of a block sees the same share at the same sample. */
class SwitchFade
{
public:
    /** Sets the fade time; the share stays where it is. */
    void prepare (double sampleRate, double fadeSeconds = 0.01) noexcept;

    /** Settles at once at on (1) or off (0). */
    void reset (bool on) noexcept;

    void setTarget (bool on) noexcept           { target = on ? 1.0f : 0.0f; }
    bool getTarget() const noexcept             { return target > 0.5f; }

    float getShare() const noexcept             { return share; }
    bool isSettled() const noexcept             { return share == target; }
    bool isSettledOn() const noexcept           { return share >= 1.0f && target >= 1.0f; }
    bool isSettledOff() const noexcept          { return share <= 0.0f && target <= 0.0f; }

    /** Keeps the share where it is for the next numSamples samples before it moves
        (a unit that starts from clear lines waits for them to fill first). */
    void wait (int numSamples) noexcept         { waitSamples = juce::jmax (0, numSamples); }

    /** Moves the share by one sample and returns it. */
    float getNextShare() noexcept;

    /** Moves the share over a whole block without audio (for a unit that sat the block out). */
    void skip (int numSamples) noexcept;

    /** Multiplies every channel of the block by the moving share, then moves it on. */
    void applyTo (juce::AudioBuffer<float>& block) noexcept;

    /** Crossfades per sample: each channel of `after` becomes
        before + share * (after - before). `before` needs at least as many channels and
        samples as `after`. */
    void mix (const juce::AudioBuffer<float>& before, juce::AudioBuffer<float>& after) noexcept;

private:
    float share = 0.0f;
    float target = 0.0f;
    float step = 1.0f;
    int waitSamples = 0;
};
