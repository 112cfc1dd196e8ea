#pragma once

#include "Ramp.h"

/** When an effect unit's wet share may rest, and when it starts again. The share
    itself moves on a Ramp, so turning an amount or switching the unit (a share of 0)
    never steps the output, whatever the host's block size.

    A unit whose share has settled at 0 sits its blocks out. When the share leaves 0
    again the unit is told to clear its state first, so nothing it held from before
    the pause comes out; the share then waits for the unit's own delay to fill (its
    fill time) before it fades in, so the unit's first output never sets in with a
    step. The first block after prepare() starts at its setting at once. */
class WetShare
{
public:
    /** Sets the ramp and fill times; the next block starts at its setting. */
    void prepare (double sampleRate, double rampSeconds = 0.02, double fillSeconds = 0.0) noexcept;

    void setTarget (float share) noexcept    { target = share; }
    float getTarget() const noexcept         { return target; }

    /** Takes the setting for the block ahead. False when the unit may sit the block
        out: its share is and stays 0. */
    bool beginBlock() noexcept;

    /** True once when a unit that sat out runs again: it clears its state now. */
    bool takeRestart() noexcept;

    /** True while the share moves (or waits to); otherwise every sample has getCurrent(). */
    bool isMoving() const noexcept           { return ! ramp.isSettled(); }
    float getCurrent() const noexcept        { return ramp.getCurrent(); }

    float getNext() noexcept                         { return ramp.getNext(); }
    void skip (int numSamples) noexcept              { ramp.skip (numSamples); }
    void fill (float* shares, int numSamples) noexcept { ramp.fill (shares, numSamples); }

private:
    Ramp ramp;
    float target = 0.0f;
    int fillSamples = 0;
    bool primed = false;
    bool satOut = false;
    bool restart = false;
};
