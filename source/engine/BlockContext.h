#pragma once

#include "effects/Ramp.h"
#include "effects/TypeSwitcher.h"

#include <juce_core/juce_core.h>

/** What the processor tells every module about the block it is about to run. A module
    moves each of its ramps and type switches toward its parameters through follow(),
    the one way a setting follows its parameter: over the setting's own time (see
    ParameterMoves), or at once in a block that settles. */
struct BlockContext
{
    /** Where the block's first sample stands on the timeline the modulation follows: samples
        since prepare live; in a render, the host's position in each block it rolls in. */
    juce::int64 timelinePosition = 0;

    /** The first block after prepare or a render's start: every setting lands at once. */
    bool settles = false;

    /** The host renders offline. */
    bool nonRealtime = false;

    /** Moves a ramp toward a setting's target, or puts it there in a block that settles. */
    void follow (Ramp& ramp, float target) const noexcept
    {
        if (settles)
            ramp.reset (target);
        else
            ramp.setTarget (target);
    }

    /** Moves a switch's share toward 1 (on) or 0 (off). */
    void follow (Ramp& share, bool on) const noexcept   { follow (share, on ? 1.0f : 0.0f); }

    /** Takes a module's type pick. True when a crossfade to a new type starts; in a
        block that settles the pick is heard at once. */
    bool follow (TypeSwitcher& types, int picked) const noexcept
    {
        if (! settles)
            return types.follow (picked);

        types.settleOn (picked);
        return false;
    }
};

/** The sooner of two counts of samples until something falls due, where 0 means
    nothing does. */
inline int soonerDue (int first, int second) noexcept
{
    return first > 0 && second > 0 ? juce::jmin (first, second) : juce::jmax (first, second);
}
