#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The wet share of an effect unit as it moves. A new setting is reached in a straight
    line over a fixed time, sample by sample, so turning an amount or switching the
    unit (a share of 0) never steps the output, whatever the host's block size.

    A unit whose share has settled at 0 sits its blocks out. When the share leaves 0
    again the unit is told to clear its state first, so nothing it held from before
    the pause comes out; it then fades in from clean. The first block after prepare()
    starts at its setting at once. */
class MixRamp
{
public:
    /** Sets the ramp time; the next block starts at its setting without a ramp. */
    void prepare (double sampleRate, double rampSeconds = 0.02) noexcept;

    void setTarget (float share) noexcept    { target = share; }
    float getTarget() const noexcept         { return target; }

    /** Takes the setting for the block ahead. False when the unit may sit the block
        out: its share is and stays 0. */
    bool beginBlock() noexcept;

    /** True once when a unit that sat out runs again: it clears its state now. */
    bool takeRestart() noexcept;

    /** True while the share moves; otherwise every sample has getCurrent(). */
    bool isMoving() const noexcept           { return ramp.isSmoothing(); }
    float getCurrent() const noexcept        { return ramp.getCurrentValue(); }

    /** The share for the next sample. */
    float getNext() noexcept                 { return ramp.getNextValue(); }

    /** Moves the share on by numSamples samples without giving them. */
    void skip (int numSamples) noexcept      { ramp.skip (numSamples); }

    /** The shares of the next numSamples samples. */
    void fill (float* shares, int numSamples) noexcept;

private:
    juce::SmoothedValue<float> ramp;
    float target = 0.0f;
    bool primed = false;
    bool satOut = false;
    bool restart = false;
};
