#pragma once

#include "Ramp.h"

/** The delay a line is read at, moved without a jump in time: a new delay crossfades
    the old read position into the new one over the fade time, and a delay asked for
    while a fade runs follows once it has ended. The crossfade is a Ramp of the old
    position's share, from 1 down to 0, where the mix is the new position exactly. */
class DelayTimeFade
{
public:
    explicit DelayTimeFade (int initialDelay = 0) noexcept
        : wanted (initialDelay), delay (initialDelay), fromDelay (initialDelay) {}

    void prepare (double sampleRate, double fadeSeconds) noexcept   { oldShare.prepare (sampleRate, fadeSeconds); }

    /** Reads at the delay at once, ending any fade. */
    void land (int newDelay) noexcept
    {
        wanted = delay = fromDelay = newDelay;
        oldShare.reset (0.0f);
    }

    /** Asks for a delay: follow() starts the fade to it. */
    void setWanted (int newDelay) noexcept   { wanted = newDelay; }

    /** Starts the fade to the delay asked for, unless a fade runs or the line is read
        there already. */
    void follow() noexcept
    {
        if (oldShare.isSettled() && wanted != delay)
        {
            fromDelay = delay;
            delay = wanted;
            oldShare.reset (1.0f);
            oldShare.setTarget (0.0f);
        }
    }

    int getWanted() const noexcept      { return wanted; }
    /** The delay read at, or faded to. */
    int getDelay() const noexcept       { return delay; }
    /** The delay a fade comes from. */
    int getFromDelay() const noexcept   { return fromDelay; }
    bool isFading() const noexcept      { return ! oldShare.isSettled(); }
    /** True while a fade runs or a delay asked for still waits for follow(). */
    bool isMoving() const noexcept      { return wanted != delay || isFading(); }

    /** The old read position's share, for a crossfade of whole blocks. */
    Ramp& getOldShare() noexcept        { return oldShare; }

    /** The new read position's share at the next sample, moving the fade on: 1 minus
        the old one's, the same values to the bit as a Ramp of its own from 0 to 1. */
    float nextNewShare() noexcept       { return 1.0f - oldShare.getNext(); }

private:
    int wanted, delay, fromDelay;
    Ramp oldShare;
};
